// Token stream -> readable text, for the command-line expander, the tests
// and the fuzzers. The engine inside the compiler never prints readable text.
#pragma once

#include "token.hpp"

namespace varrow {

// Readable Rust for people: line breaks after `;` and around braces,
// indentation by nesting, no space before `,` `;` `.` or after `.`, `::`.
// Lexing the result gives back the same tokens, spacing included; where
// a nicer layout would change them, the tokens win (`a? .b` for an alone
// `?`). No trailing newline.
String print_pretty(const TextPool* pool, TokenRange r);
inline String print_pretty(const TokenStream& s) { return print_pretty(s.pool, s.range()); }

}  // namespace varrow
