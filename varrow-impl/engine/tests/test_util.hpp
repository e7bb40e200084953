// Shared helpers of the engine tests: lex text, run the derive, and read
// spans back as the source text they cover.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ast.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "messages.hpp"
#include "printer.hpp"
#include "std_bridge.hpp"
#include "syntax.hpp"

namespace varrow::test {

// Lexed text that must lex; the source stays alive for span lookups.
struct Source {
  std::string text;
  Lexed lexed;
  explicit Source(std::string_view t) : text(t), lexed(lex(text)) {
    EXPECT_FALSE(lexed.error) << "cannot lex: " << text << ": " << (lexed.error ? lexed.error->message : "");
  }
  const TokenStream& tokens() const { return lexed.tokens; }
  // The pool of the tokens, for more tokens of the same call.
  TextPool& pool() const { return *lexed.tokens.pool; }
  // The source text from the start of `first` to the end of `last`.
  std::string text_of(Span first, Span last) const {
    auto a = lexed.map.range(first), b = lexed.map.range(last);
    if (!a || !b) return "<call site>";
    if (b->end < a->begin) return "<reversed>";
    return text.substr(a->begin, b->end - a->begin);
  }
  std::string text_of(const Error& e) const { return text_of(e.first, e.last); }
  std::string text_of(Span s) const { return text_of(s, s); }

  // Text in which `«` and `»` delimit invisible groups, as a macro hands its
  // `$m:meta`, `$v:vis` or `$t:ty` fragments to a derive. The markers read
  // as spaces in the text that spans cover.
  struct Macro {};
  Source(Macro, std::string_view t) : Source(blank_markers(t)) {
    std::vector<std::size_t> opens, closes;  // byte offsets of the markers
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t.compare(i, 2, "«") == 0) opens.push_back(i);
      if (t.compare(i, 2, "»") == 0) closes.push_back(i);
    }
    TokenStream out(pool());
    std::vector<std::size_t> groups, invisible;
    std::size_t o = 0, c = 0;
    auto markers_before = [&](std::size_t at) {
      while (true) {
        bool open_first = o < opens.size() && opens[o] < at && (c == closes.size() || opens[o] < closes[c]);
        if (open_first) {
          invisible.push_back(out.open(Delimiter::None));
          ++o;
        } else if (c < closes.size() && closes[c] < at) {
          out.close(invisible.back());
          invisible.pop_back();
          ++c;
        } else {
          return;
        }
      }
    };
    for (const Token& tok : lexed.tokens.toks) {
      auto r = lexed.map.range(tok.is_open() || tok.is_close() ? tok.delim_span() : tok.span);
      markers_before(r ? r->begin : 0);
      if (tok.kind == Kind::Open) {
        groups.push_back(out.open(tok.delim(), tok.span, tok.delim_span(), close_span(&tok)));
      } else if (tok.kind == Kind::Close) {
        out.close(groups.back());
        groups.pop_back();
      } else {
        out.push(tok);
      }
    }
    markers_before(text.size() + 1);
    // The compiler spans a fragment's group over the fragment: here its
    // Open carries the first token's span and its Close the last one's.
    for (std::size_t i = 0; i < out.toks.size(); ++i) {
      Token& g = out.toks[i];
      if (!g.is_open(Delimiter::None) || g.skip() < 2) continue;
      g.span = range_first_span(TokenRange{&g + 1, &g + g.skip()});
      out.toks[i + g.skip()].span = range_last_span(TokenRange{&g + 1, &g + g.skip()});
    }
    lexed.tokens = std::move(out);
  }

 private:
  static std::string blank_markers(std::string_view t) {
    std::string s(t);
    for (std::string_view m : {"«", "»"})
      for (std::size_t i = s.find(m); i != std::string::npos; i = s.find(m, i)) s.replace(i, m.size(), "  ");
    return s;
  }
};

// Tokens separated by single spaces whatever their spacing, lifetimes kept
// whole: expected output written as Rust text compares equal to generated
// tokens whose punctuation was joined differently.
inline std::string loose(const TextPool* pool, TokenRange r) {
  std::string out;
  for (const Token* t = r.begin; t != r.end; ++t) {
    bool glue = t != r.begin && (t - 1)->is_punct('\'') && t->is_ident();
    if (!out.empty() && !glue) out += ' ';
    switch (t->kind) {
      case Kind::Ident:
      case Kind::Literal: out += pool ? str(pool->text(*t)) : "<no pool>"; break;
      case Kind::Punct: out += t->ch; break;
      case Kind::Open: out += t->delim() == Delimiter::Parenthesis ? "(" : t->delim() == Delimiter::Brace ? "{" : t->delim() == Delimiter::Bracket ? "[" : "$("; break;
      case Kind::Close: out += t->delim() == Delimiter::Parenthesis ? ")" : t->delim() == Delimiter::Brace ? "}" : t->delim() == Delimiter::Bracket ? "]" : ")$"; break;
      case Kind::Text: out.append(t->run().text, t->run().size); break;  // as printed, not loosened
    }
  }
  return out;
}
inline std::string loose(const TokenStream& s) { return loose(s.pool, s.range()); }

// One item lexed, parsed and built; the model points into the other two.
struct Model {
  Source src;
  Expected<syntax::DeriveInput> item;
  SpanTable spans;
  std::optional<Expected<Input>> input;
  explicit Model(std::string_view text, bool expect_built = true)
      : src(text), item(syntax::parse_derive_input(src.tokens())) {
    EXPECT_TRUE(item) << text << ": " << (item ? "" : item.error().message);
    if (item) input.emplace(Input::from_parsed(*item, spans));
    if (expect_built) {
      EXPECT_TRUE(input && *input) << text << ": " << (input && !*input ? (*input).error().message : "");
    }
  }
  [[nodiscard]] bool built() const { return input && *input; }
  const Struct& s() const { return *(**input).struct_item; }
  const Enum& e() const { return *(**input).enum_item; }
};

// A message as the derive prints it: a `{attr}` in it is `error`, the one
// attribute whose arguments the derive reads.
inline std::string said(Msg id) {
  const Str text = msg(id);
  return text.find('{') == Str::npos ? str(text) : str(msg(id, kw::error));
}

// The loose printed form of some Rust text.
inline std::string canon(std::string_view text) {
  Lexed l = lex(text);
  EXPECT_FALSE(l.error) << text;
  return loose(l.tokens);
}

}  // namespace varrow::test
