// Validation of a built model: the rules generated code depends on. Each
// check returns the first rule broken as an error spanning the node at
// fault; nothing is collected, and the model is never changed. A model that
// passes becomes the value the generator reads: the roles of its fields
// resolved, so that generation checks nothing again.
#pragma once


#include "ast.hpp"
#include "attr.hpp"
#include "syntax.hpp"

namespace varrow {

// A struct, or one variant of an enum, with the roles of its fields.
struct Arm {
  const Token* ident = nullptr;  // the variant's; null for a struct
  const Vec<Field>* fields = nullptr;
  const Display* display = nullptr;    // its display attribute (a variant's may be the enum's)
  const Field* transparent = nullptr;  // the one field of a transparent arm
  Span transparent_span;               // its `transparent` keyword
  const Field* source = nullptr;       // by attribute or by name; a transparent arm's own source() does not use it
  const Field* backtrace = nullptr;
  const Field* from = nullptr;
  const Field* from_backtrace = nullptr;  // the backtrace a `From` conversion captures, when not the `from` field
};

// A validated item: what the generator writes its implementations from. It
// points into the model it was made from, and its list takes its room from
// the item's arena.
struct Valid {
  TextPool* pool = nullptr;
  Token ident;
  const syntax::Generics* generics = nullptr;
  bool is_enum = false;
  Vec<Arm> arms;  // one for a struct; one per variant, in order, for an enum
  bool has_source = false;     // some arm has a source or is transparent: source() is written
  bool has_backtrace = false;  // some arm has a backtrace: provide() is written
  bool has_display = false;    // Display is written
  bool uses_as_display = false;
};

// Dispatches to the struct or the enum, then resolves the roles.
Expected<Valid> validate(const Input& input);
// The item's own attributes, the transparent shape, the field attributes,
// then each field.
Status validate(const Struct& s);
// The enum's attributes, each variant as a struct (its attributes include
// what it inherited) and its display attribute, then no two `#[from]` fields
// of one printed type.
Status validate(const Enum& e);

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
