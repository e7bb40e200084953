// Token templates: Rust text with `#name` holes, lexed once and filled per
// call. Every token a template creates carries one span (the call site by
// default); interpolated tokens keep their own.
#pragma once

#include <initializer_list>

#include "token.hpp"

namespace varrow {

// What fills one hole: tokens, or a function that writes them straight into
// the output (so that large pieces are built in place, not copied).
struct Hole {
  Str name;
  TokenRange tokens;
  void (*write)(const void* fn, TokenStream& out) = nullptr;
  const void* fn = nullptr;

  Hole(Str n, TokenRange t) : name(n), tokens(t) {}
  Hole(Str n, const TokenStream& s) : name(n), tokens(s.range()) {}
  template <class F>
    requires requires(const F& f, TokenStream& out) { f(out); }
  Hole(Str n, const F& f)
      : name(n), write([](const void* p, TokenStream& out) { (*static_cast<const F*>(p))(out); }), fn(&f) {}
};

class Template {
 public:
  // `text` must lex; `#` followed by an identifier is a hole, any other `#`
  // is an ordinary token (so `#[allow(...)]` stays an attribute).
  explicit Template(Str text);

  // Appends the template to `out`, holes replaced by the tokens given for
  // their names (a name given no tokens, or not given, emits nothing).
  void emit(TokenStream& out, std::initializer_list<Hole> holes = {}, Span span = kCallSite) const;

 private:
  TokenStream toks_;  // holes are kept as an Ident token with `hole` set
};

}  // namespace varrow
