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
  const TextPool* pool = nullptr;  // of `tokens`, when known
  void (*write)(const void* fn, TokenStream& out) = nullptr;
  const void* fn = nullptr;

  Hole(Str n, TokenRange t) : name(n), tokens(t) {}
  Hole(Str n, const TokenStream& s) : name(n), tokens(s.range()), pool(s.pool) {}
  template <class F>
    requires requires(const F& f, TokenStream& out) { f(out); }
  Hole(Str n, const F& f) : name(n), write(&call<F>), fn(&f) {}

 private:
  template <class F>
  static void call(const void* f, TokenStream& out) {
    (*static_cast<const F*>(f))(out);
  }
};

class Template {
 public:
  // `text` must lex; `#` followed by an identifier is a hole, any other `#`
  // is an ordinary token (so `#[allow(...)]` stays an attribute).
  explicit Template(Str text);
  ~Template() { std::free(pieces_); }
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Appends the template to `out`, holes replaced by the tokens given for
  // their names (a name given no tokens, or not given, emits nothing). The
  // template's text enters the pool of `out` the first time it is emitted
  // there.
  void emit(TokenStream& out, std::initializer_list<Hole> holes = {}, Span span = kCallSite) const;

 private:
  // A run of tokens copied as they are, a hole, or an end of a group that
  // holds a hole (whose distance to its other end is known only then).
  struct Piece {
    enum class Kind : std::uint8_t { Tokens, Hole, Open, Close };
    Kind kind;
    std::uint32_t begin, end;  // Tokens: the range of toks_; Hole: its name in text_
    // Tokens: the range of texts_ that lists its identifiers and literals.
    std::uint32_t texts_begin = 0, texts_end = 0;
  };

  // The tokens with their text in text_ (offsets from 0) and no spans. A
  // group without holes has its distances set, one with holes gets them as
  // it is emitted; a hole is an Ident token with `ch` set to the hole mark.
  Vec<Token> toks_;
  Piece* pieces_ = nullptr;  // fixed once compiled: a plain array
  std::uint32_t piece_count_ = 0;
  Vec<std::uint32_t> texts_;  // indices into toks_
  String text_;
};

}  // namespace varrow
