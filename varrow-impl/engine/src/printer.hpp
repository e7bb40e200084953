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
inline String print(const TokenStream& s) { return print(s.pool, s.range()); }

}  // namespace varrow
