// The expression scanner: steps over one Rust expression (the value of one
// format argument) without building a syntax tree, driven by static tables.
#pragma once

#include "syntax.hpp"

namespace varrow {

// Consumes one expression from `in`. On success the stream stands on the `,`
// that ends the expression (not consumed) or at the end of the input. Fails
// with "unsupported expression" on a shape the tables do not describe, or
// with the syntax layer's error when a path or type inside does not parse.
// Groups are stepped over whole, so the scan never recurses into the input.
Status scan_expr(ParseStream& in);

// The next token can begin an expression: a literal, a group, a path start
// (an identifier that is no keyword, `_`, `self`, `::`, `<`), an expression
// keyword (`if`, `match`, `return`, ...), a prefix operator, `|`, `..`, `#`
// or a label.
bool can_begin_expr(const ParseStream& in);

}  // namespace varrow
