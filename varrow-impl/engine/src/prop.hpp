// Field roles: which field is the `From` field, the source and the
// backtrace. Pure functions of the model; nothing is cached. Validation
// resolves them once for the generator (see valid.hpp).
#pragma once


#include "ast.hpp"

namespace varrow {

const Field* from_field(const Vec<Field>& fields);
const Field* source_field(const Vec<Field>& fields);
const Field* backtrace_field(const Vec<Field>& fields);
// Nothing when the `From` field is the backtrace field itself.
const Field* distinct_backtrace_field(const Field& backtrace, const Field* from);
// The backtrace field, unless it is the `From` field.
const Field* distinct_backtrace_field(const Vec<Field>& fields);
// Where generated source-related tokens are placed: the `#[source]` or
// `#[from]` attribute's word, else the member.
Span source_span(const Field& f);
// Whether the enum gets a Display implementation: a display attribute
// or transparent on the enum, a display attribute on some variant, or
// every variant transparent.
bool has_display(const Enum& e);
// A path type whose last segment is `Backtrace` with no generic arguments.
bool type_is_backtrace(const TextPool& pool, const syntax::Type& ty);
// Equal identifiers, or equal indices. The model never pairs a named member
// with a positional one; doing so is an internal fault.
bool same_member(const Member& a, const Member& b);

}  // namespace varrow
