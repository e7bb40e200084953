// Field roles: which field is the `From` field, the source and the
// backtrace. Pure functions of the model; nothing is cached.
#pragma once


#include "ast.hpp"

namespace varrow {

const Field* from_field(const Vec<Field>& fields);
const Field* source_field(const Vec<Field>& fields);
const Field* backtrace_field(const Vec<Field>& fields);
// Nothing when the `From` field is the backtrace field itself.
const Field* distinct_backtrace_field(const Field& backtrace, const Field* from);
// A path type whose last segment is `Backtrace` with no generic arguments.
bool type_is_backtrace(const TextPool& pool, const syntax::Type& ty);
// Equal identifiers, or equal indices. The model never pairs a named member
// with a positional one; doing so is an internal fault.
bool same_member(const Member& a, const Member& b);

}  // namespace varrow
