// Validation of a built model: the rules generated code depends on. Each
// check returns the first rule broken as an error spanning the node at
// fault; nothing is collected, and the model is never changed.
#pragma once


#include "ast.hpp"
#include "attr.hpp"
#include "syntax.hpp"

namespace varrow {

// Dispatches to the struct or the enum.
Status validate(const Input& input);
// The item's own attributes, the transparent shape, the field attributes,
// then each field.
Status validate(const Struct& s);
// The enum's attributes, each variant (and its display attribute), then no
// two `#[from]` fields of one printed type.
Status validate(const Enum& e);
// As for a struct; the variant's attributes include what it inherited.
Status validate(const TextPool& pool, const Variant& v);
// A display attribute does not belong on a field.
Status validate(const Field& f);

// `#[from]`, `#[source]`, `#[backtrace]` on an item or variant, and a display
// attribute beside `#[error(transparent)]`.
Status check_non_field_attrs(const Attrs& attrs);
// The roles of one field list: one of each attribute, `#[from]` on the
// source, nothing beside a `From` field but a backtrace, no borrowed source.
Status check_field_attrs(const TextPool& pool, const Vec<Field>& fields);

// A lifetime other than 'static in the last path segment's arguments (also
// inside type arguments), or on a reference.
bool contains_non_static_lifetime(const TextPool& pool, const syntax::Type& ty);

}  // namespace varrow
