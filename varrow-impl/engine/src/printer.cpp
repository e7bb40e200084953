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
  for (const Token* p = r.begin; p != r.end; ++p)
    n += p->has_text() ? p->text_size() + 1 : p->kind == Kind::Text ? p->run().size + 1 : 2;
  return n;
}

// One pass through a raw pointer: this runs on every text run the engine
// sends, and appending one character at a time costs far more when the
// engine is built with little optimisation. Each kind of token takes its
// own few instructions; the space before a token is written each time and
// counted only when it separates.
char* print_to(char* w, const TextPool* pool, TokenRange r) {
  // A delimiter's character by its Delimiter; an invisible group has none.
  static constexpr char kOpen[4] = {'(', '{', '[', 0};
  static constexpr char kClose[4] = {')', '}', ']', 0};
  bool glue = true;  // no space before the next token
  for (const Token* p = r.begin; p != r.end; ++p) {
    const Token& t = *p;
    if (t.kind == Kind::Punct) {
      *w = ' ';
      w += !glue;
      *w++ = t.ch;
      glue = t.joint();
    } else if (t.kind == Kind::Ident || t.kind == Kind::Literal) {
      *w = ' ';
      w += !glue;
      w = put_text(w, text_of(pool, t));
      glue = false;
    } else if (t.kind == Kind::Text) {
      // The tokens of a template's fixed piece, printed already.
      const PrintedRun& run = t.run();
      *w = ' ';
      w += !glue;
      std::memcpy(w, run.text, run.size);
      w += run.size;
      glue = run.joint_end;
    } else if (t.delim() == Delimiter::None) {
      // Only the contents of an invisible group print.
    } else if (t.kind == Kind::Open) {
      *w = ' ';
      w += !glue;
      *w++ = kOpen[static_cast<std::uint8_t>(t.ch) & 3];
      glue = true;
    } else {
      *w++ = kClose[static_cast<std::uint8_t>(t.ch) & 3];
      glue = false;
    }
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
