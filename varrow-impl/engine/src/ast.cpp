/*
 * Turns one parsed item into the input model from the top down: the item's kind picks struct or
 * enum, its own attributes are read first, then its variants and fields, and the first error ends
 * the walk and is returned. The model keeps pointers to the item's syntax nodes, types and
 * generics, so the item must outlive it. A span travels down with the walk to mark unnamed fields.
 * Format strings are read last for each struct or variant, because their placeholders are matched
 * against finished fields.
 */
#include "ast.hpp"

#include "fmt.hpp"
#include "messages.hpp"
#include "prop.hpp"

namespace varrow {

namespace {

// Reads the format string of a struct's or variant's display attribute
// against its fields.
void record_display(Display& display, const Vec<Field>& fields, SpanTable& spans) {
  FieldsByMember by_member(fields.size());
  for (const Field& f : fields) by_member.add(f.member.ident, f.member.index, f.member.span);
  record_format(display, by_member, spans);
}

}  // namespace

Expected<Vec<Field>> Field::multiple_from_parsed(const syntax::Fields& fields, const ParamsInScope& scope,
                                                 Span default_span, Arena* arena) {
  Vec<Field> out;
  out.reserve_in(arena, fields.list.size());
  std::uint32_t i = 0;
  for (const syntax::Field& f : fields.list) {
    // The counter also advances over named fields, but from_parsed uses it only when there is no
    // identifier: the second field of a tuple gets index 1.
    auto field = from_parsed(i++, f, scope, default_span);
    if (!field) return field.error();
    out.push_back(move(*field));
  }
  return out;
}

Expected<Field> Field::from_parsed(std::uint32_t i, const syntax::Field& node, const ParamsInScope& scope,
                                   Span default_span) {
  auto attrs = get(node.attrs);
  if (!attrs) return attrs.error();
  Field f;
  f.syntax = &node;
  f.attrs = move(*attrs);
  if (node.ident) {
    f.member.ident = scope.pool().text(*node.ident);
    f.member.span = node.ident->span;
  } else {
    f.member.index = i;
    f.member.span = default_span;
  }
  f.ty = node.ty.get();
  f.backtrace_type = type_is_backtrace(scope.pool(), *node.ty);
  f.uses_type_param = scope.intersects(*node.ty);
  return f;
}

Expected<Variant> Variant::from_parsed(const syntax::Variant& node, const ParamsInScope& scope, Span default_span,
                                       Arena* arena) {
  auto attrs = get(node.attrs);
  if (!attrs) return attrs.error();
  Variant v;
  v.syntax = &node;
  // Read before the move below empties `attrs`. A variant with its own display or transparent
  // attribute gives that span to its unnamed fields; without one they get the enum's, or kCallSite
  // if the enum has none either.
  Span span = attrs->span().value_or(default_span);
  v.attrs = move(*attrs);
  v.ident = *node.ident;
  auto fields = Field::multiple_from_parsed(node.fields, scope, span, arena);
  if (!fields) return fields.error();
  v.fields = move(*fields);
  return v;
}

Expected<Struct> Struct::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  auto attrs = get(item.attrs);
  if (!attrs) return attrs.error();
  ParamsInScope scope(*item.pool, item.generics);
  Span span = attrs->span().value_or(kCallSite);
  auto fields = Field::multiple_from_parsed(item.fields, scope, span, &item.arena);
  if (!fields) return fields.error();
  Struct s;
  s.pool = item.pool;
  s.attrs = move(*attrs);
  s.fields = move(*fields);
  if (s.attrs.display) record_display(*s.attrs.display, s.fields, spans);
  s.ident = *item.ident;
  s.generics = &item.generics;
  return s;
}

Expected<Enum> Enum::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  auto attrs = get(item.attrs);
  if (!attrs) return attrs.error();
  ParamsInScope scope(*item.pool, item.generics);
  Span span = attrs->span().value_or(kCallSite);
  Enum e;
  e.pool = item.pool;
  e.attrs = move(*attrs);
  e.variants.reserve(item.variants.size());
  for (const syntax::Variant& node : item.variants) {
    auto v = Variant::from_parsed(node, scope, span, &item.arena);
    if (!v) return v.error();
    // Each variant gets its own copy of the enum's display, since record_format fills in the
    // record from that variant's fields: `{0}` on the enum can name a different type in each
    // variant. A variant with a display, its own or copied, does not take the enum's transparent.
    if (!v->attrs.display && e.attrs.display) v->attrs.display = Box<Display>(new Display(*e.attrs.display));
    if (v->attrs.display) record_display(*v->attrs.display, v->fields, spans);
    else if (!v->attrs.transparent) v->attrs.transparent = e.attrs.transparent;
    e.variants.push_back(move(*v));
  }
  e.ident = *item.ident;
  e.generics = &item.generics;
  return e;
}

Expected<Input> Input::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  switch (item.kind) {
    case syntax::DeriveInput::Kind::Struct: {
      auto s = Struct::from_parsed(item, spans);
      if (!s) return s.error();
      return Input{move(*s), nullopt};
    }
    case syntax::DeriveInput::Kind::Enum: {
      auto e = Enum::from_parsed(item, spans);
      if (!e) return e.error();
      return Input{nullopt, move(*e)};
    }
    case syntax::DeriveInput::Kind::Union:
      // Leaves the switch for the error below, which spans the whole item's tokens.
      break;
  }
  return error_spanning(item.tokens, msg(Msg::UnionNotSupported));
}

}  // namespace varrow
