#include "printer.hpp"

#include <cstddef>
#include <cstring>

// The canonical printed form, in one pass over the flat stream.

namespace varrow {
namespace {

Str text_of(const TextPool* pool, const Token& t) {
  VARROW_CHECK(pool != nullptr);
  return pool->text(t);
}

}  // namespace

std::size_t print_bound(TokenRange r) {
  std::size_t n = 0;
  for (const Token* p = r.begin; p != r.end; ++p) n += p->has_text() ? p->text_size() + 1 : 2;
  return n;
}

// One pass through a raw pointer: this runs on every text run the engine
// sends, and appending one character at a time costs far more when the
// engine is built with little optimisation. The kinds of token follow each
// other with no pattern a processor could learn, so besides text and the
// rare invisible group the loop takes no branch on them: the space is
// written each time and counted only when it separates, and a character
// comes from a table.
char* print_to(char* w, const TextPool* pool, TokenRange r) {
  // The character of a punctuation token is its own; a delimiter's, by
  // kind (Open, Close) and Delimiter.
  static constexpr char kDelims[2][4] = {{'(', '{', '[', 0}, {')', '}', ']', 0}};
  bool glue = true;  // no space before the next token
  for (const Token* p = r.begin; p != r.end; ++p) {
    const Token& t = *p;
    if (t.kind == Kind::Ident || t.kind == Kind::Literal) {
      *w = ' ';
      w += !glue;
      w = put_text(w, text_of(pool, t));
      glue = false;
      continue;
    }
    const bool punct = t.kind == Kind::Punct;
    if (!punct && t.delim() == Delimiter::None) continue;
    const bool close = t.kind == Kind::Close;
    *w = ' ';
    w += !glue && !close;
    *w++ = punct ? t.ch : kDelims[close][static_cast<std::uint8_t>(t.ch) & 3];
    glue = punct ? t.joint() : !close;
  }
  return w;
}

void print_append(String& out, const TextPool* pool, TokenRange r) {
  char* const at = out.room(print_bound(r));
  out.commit(static_cast<std::size_t>(print_to(at, pool, r) - at));
}

String print(const TextPool* pool, TokenRange r) {
  String out;
  print_append(out, pool, r);
  return out;
}

}  // namespace varrow
