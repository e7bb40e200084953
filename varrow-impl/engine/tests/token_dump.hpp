// Test helper: a compact, span-free text form of a token stream.
//
//   I(name)  identifier      L(text)  literal
//   P(c)     alone punct     J(c)     joint punct
//   ( [ { and ) ] } for groups; «» for an invisible group
//   T(text)  a printed run
#pragma once

#include <string>

#include "std_bridge.hpp"
#include "token.hpp"

namespace varrow::testing {

inline std::string dump(const TextPool* pool, TokenRange r) {
  std::string out;
  for (const Token* p = r.begin; p != r.end; ++p) {
    if (!out.empty()) out += ' ';
    switch (p->kind) {
      case Kind::Ident: out += "I(" + (pool ? str(pool->text(*p)) : "<no pool>") + ")"; break;
      case Kind::Literal: out += "L(" + (pool ? str(pool->text(*p)) : "<no pool>") + ")"; break;
      case Kind::Punct:
        out += p->joint() ? "J(" : "P(";
        out += p->ch;
        out += ')';
        break;
      case Kind::Open:
      case Kind::Close: {
        const bool open = p->kind == Kind::Open;
        switch (p->delim()) {
          case Delimiter::Parenthesis: out += open ? "(" : ")"; break;
          case Delimiter::Bracket: out += open ? "[" : "]"; break;
          case Delimiter::Brace: out += open ? "{" : "}"; break;
          case Delimiter::None: out += open ? "«" : "»"; break;
        }
        // A wrong skip would make the dump lie about the structure.
        if (open && (p + p->skip() >= r.end || p[p->skip()].kind != Kind::Close)) out += "!skip";
        break;
      }
      case Kind::Text: out += "T(" + std::string(p->run().text, p->run().size) + ")"; break;
    }
  }
  return out;
}

inline std::string dump(const TokenStream& s) { return dump(s.pool, s.range()); }

}  // namespace varrow::testing
