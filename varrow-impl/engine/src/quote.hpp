// Token templates: Rust text with `#name` holes, lexed once and filled per
// call. Every token a template creates carries one span (the call site by
// default); interpolated tokens keep their own.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "token.hpp"

namespace varrow {

// What fills one hole: tokens, or a function that writes them straight into
// the output (so that large pieces are built in place, not copied).
struct Hole {
  std::string_view name;
  TokenRange tokens;
  void (*write)(const void* fn, TokenStream& out) = nullptr;
  const void* fn = nullptr;

  Hole(std::string_view n, TokenRange t) : name(n), tokens(t) {}
  Hole(std::string_view n, const TokenStream& s) : name(n), tokens(s.range()) {}
  template <class F, class = decltype(std::declval<const F&>()(std::declval<TokenStream&>()))>
  Hole(std::string_view n, const F& f)
      : name(n), write([](const void* p, TokenStream& out) { (*static_cast<const F*>(p))(out); }), fn(&f) {}
};

class Template {
 public:
  // `text` must lex; `#` followed by an identifier is a hole, any other `#`
  // is an ordinary token (so `#[allow(...)]` stays an attribute).
  explicit Template(std::string_view text);

  // Appends the template to `out`, holes replaced by the tokens given for
  // their names (a name given no tokens, or not given, emits nothing).
  void emit(TokenStream& out, std::initializer_list<Hole> holes = {}, Span span = kCallSite) const;

 private:
  TokenStream toks_;  // holes are kept as an Ident token with `hole` set
};

}  // namespace varrow
