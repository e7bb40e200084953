// Token stream -> text.
#pragma once

#include "token.hpp"

namespace varrow {

// The canonical printed form: every token separated by one space, except that
// a joint punctuation character is glued to what follows; groups print their
// delimiters (an invisible group prints only its contents). Two streams that
// differ only in spacing, comments or spans print alike, so this form serves
// as a map key and for comparing types.
// The text of identifiers and literals comes from `pool` (may be null for a
// run with neither).
String print(const TextPool* pool, TokenRange r);
// The canonical form appended to `out`.
void print_append(String& out, const TextPool* pool, TokenRange r);
// The canonical form written at `out`, which has room for print_bound(r)
// bytes; returns the end of what was written.
char* print_to(char* out, const TextPool* pool, TokenRange r);
std::size_t print_bound(TokenRange r);
// Copies `text` to `w`; returns the end. The text of a token is mostly a
// few bytes, which a call to memcpy costs more than copying: two copies of
// a fixed size that overlap cover any length between them.
inline char* put_text(char* w, Str text) {
  const char* const s = text.data();
  const std::size_t n = text.size();
  if (n - 1 < 3) {
    w[0] = s[0];
    w[n / 2] = s[n / 2];
    w[n - 1] = s[n - 1];
  } else if (n - 4 < 4) {
    std::memcpy(w, s, 4);
    std::memcpy(w + n - 4, s + n - 4, 4);
  } else if (n - 8 < 9) {
    std::memcpy(w, s, 8);
    std::memcpy(w + n - 8, s + n - 8, 8);
  } else if (n != 0) {
    std::memcpy(w, s, n);
  }
  return w + n;
}
inline String print(const TokenStream& s) { return print(s.pool, s.range()); }

}  // namespace varrow
