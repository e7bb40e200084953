// Format strings of display attributes: field shorthand expansion, and the
// named arguments a display attribute already passes.
#pragma once

#include "attr.hpp"
#include "base.hpp"
#include "syntax.hpp"

namespace varrow {

struct Field;

// The explicitly named format arguments of one display attribute.
struct FmtArguments {
  NameSet named;  // identifiers as written (`r#type` is not `type`)
};

// The names of the arguments written `name = value` in the argument tokens
// after a format literal (`, a = 1, b`). Never fails and consumes the whole
// stream: when the arguments cannot be read one expression at a time, every
// top-level `, name =` counts.
FmtArguments explicit_named_args(ParseStream& in);
// The exact reading: `,`, an optional `name =`, one expression, again and
// again. Fails on a missing comma or an expression it cannot step over.
Expected<FmtArguments> try_explicit_named_args(ParseStream& in);
// The lenient reading: every `, name =` at the top level (`==` excluded);
// nothing inside groups is examined.
FmtArguments fallback_explicit_named_args(ParseStream& in);
// Whether a full expression parser is available: true when `{ trait Trait {} }`
// parses as a block expression.
bool is_parser_full();

// The run of ASCII digits at the front of `cursor`, which moves past it.
Str take_int(Str& cursor);
// The identifier at the front of `cursor` (`r#` kept), which moves past it:
// an optional `r#`, then ASCII letters, digits and `_`. Nothing when that
// text is no identifier: empty, starting with a digit, or a raw prefix on a
// word that cannot be raw (`r#`, `r#1`, `r#self`, `r#_`).
Optional<Str> take_ident(Str& cursor);

// Rewrites field references in the format string (`{name}`, `{0:?}`) into
// named arguments bound to the fields (`{_0:?}` with `, _0 = _0`), records
// which trait each referenced field is formatted with, and whether any
// argument needs `.as_display()`. A malformed format string is left as it
// is from the point where it goes wrong, for the compiler to report.
void expand_shorthand(Display& display, const Vec<Field>& fields, SpanTable& spans);

}  // namespace varrow
