// The input model: the derived item as a struct or an enum, its variants
// and fields in declaration order, each with its helper attributes. Built
// once per derive from the parsed item, which it points into.
#pragma once

#include "attr.hpp"
#include "generics.hpp"
#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

// How generated code names a field: `Named(ident)` or `Unnamed(index, span)`.
struct Member {
  Str ident;  // Named: the identifier as written, in the call's pool; empty when unnamed
  std::uint32_t index = 0;
  Span span;  // Named: the identifier's span; Unnamed: chosen by the model

  [[nodiscard]] bool is_named() const { return !ident.empty(); }
};

struct Field {
  const syntax::Field* syntax = nullptr;
  Attrs attrs;
  Member member;
  const syntax::Type* ty = nullptr;
  bool uses_type_param = false;

  bool backtrace_type = false;  // the type is a backtrace type (see prop)

  // Fills `out`, which is empty; its room and that of the attributes'
  // records are taken from `arena`, the item's. A positional field's member
  // takes `default_span`.
  static Status multiple_from_parsed(const syntax::Fields& fields, const ParamsInScope& scope, Span default_span,
                                     Arena& arena, Vec<Field>& out);
};

struct Variant {
  const syntax::Variant* syntax = nullptr;
  Attrs attrs;
  Token ident;
  Vec<Field> fields;
};

struct Struct {
  TextPool* pool = nullptr;  // the call's
  Attrs attrs;
  Token ident;
  const syntax::Generics* generics = nullptr;
  Vec<Field> fields;

  // Fills `s`, which is new, in place.
  static Status from_parsed(const syntax::DeriveInput& item, SpanTable& spans, Struct& s);
};

struct Enum {
  TextPool* pool = nullptr;  // the call's
  Attrs attrs;
  Token ident;
  const syntax::Generics* generics = nullptr;
  Vec<Variant> variants;

  // Fills `e`, which is new, in place.
  static Status from_parsed(const syntax::DeriveInput& item, SpanTable& spans, Enum& e);
};

struct Input {
  // Exactly one of the two is set.
  Optional<Struct> struct_item;
  Optional<Enum> enum_item;
  Arena* arena = nullptr;  // the item's, which holds the model's lists

  // Spans that format arguments need are made in `spans`. The model's lists
  // take their room from the item's arena.
  static Expected<Input> from_parsed(const syntax::DeriveInput& item, SpanTable& spans);
};

}  // namespace varrow
