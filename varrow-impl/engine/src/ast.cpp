/*
 * Turns a parsed derive item into the model: `Input::from_parsed` picks the struct or enum
 * builder, which collects the item's attributes, then the fields, then reads the display format
 * against those fields. The order matters, because the attributes supply the span for positional
 * members and the format needs the finished field list. The first error ends the build. The model
 * keeps pointers into the parsed item, so that item must outlive it.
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
  // A named field is added with index 0 and a positional one with an empty identifier, so the
  // identifier has to be looked at first.
  for (const Field& f : fields) by_member.add(f.member.ident, f.member.index, f.member.span);
  record_format(display, by_member, spans);
}

}  // namespace

Status Field::multiple_from_parsed(const syntax::Fields& fields, const ParamsInScope& scope, Span default_span,
                                   Arena& arena, Vec<Field>& out) {
  out.reserve_in(&arena, fields.list.size());
  std::uint32_t i = 0;
  for (const syntax::Field& node : fields.list) {
    Field& f = out.emplace_back();  // filled in place
    if (!node.attrs.empty()) {
      auto attrs = get(node.attrs, arena, f.attrs);
      if (!attrs) return attrs;
    }
    f.syntax = &node;
    if (node.ident) {
      f.member.ident = scope.pool().text(*node.ident);
      f.member.span = node.ident->span;
    } else {
      f.member.index = i;
      f.member.span = default_span;
    }
    ++i;
    f.ty = node.ty.get();
    f.backtrace_type = type_is_backtrace(scope.pool(), *node.ty);
    f.uses_type_param = scope.intersects(*node.ty);
  }
  return Ok{};
}

Status Struct::from_parsed(const syntax::DeriveInput& item, SpanTable& spans, Struct& s) {
  auto attrs = get(item.attrs, item.arena, s.attrs);
  if (!attrs) return attrs;
  ParamsInScope scope(*item.pool, item.generics);
  // Positional members take the span of the display literal, else of `transparent`, else the call
  // site.
  const Span span = s.attrs.span().value_or(kCallSite);
  auto fields = Field::multiple_from_parsed(item.fields, scope, span, item.arena, s.fields);
  if (!fields) return fields;
  s.pool = item.pool;
  if (s.attrs.display) record_display(*s.attrs.display, s.fields, spans);
  s.ident = *item.ident;
  s.generics = &item.generics;
  return Ok{};
}

Status Enum::from_parsed(const syntax::DeriveInput& item, SpanTable& spans, Enum& e) {
  auto attrs = get(item.attrs, item.arena, e.attrs);
  if (!attrs) return attrs;
  ParamsInScope scope(*item.pool, item.generics);
  const Span span = e.attrs.span().value_or(kCallSite);
  e.pool = item.pool;
  e.variants.reserve_in(&item.arena, item.variants.size());
  for (const syntax::Variant& node : item.variants) {
    Variant& v = e.variants.emplace_back();  // filled in place
    auto attrs = get(node.attrs, item.arena, v.attrs);
    if (!attrs) return attrs;
    v.syntax = &node;
    v.ident = *node.ident;
    // The fallback has one more step here: the variant's own attribute, then the enum's, then the
    // call site.
    auto fields = Field::multiple_from_parsed(node.fields, scope, v.attrs.span().value_or(span), item.arena, v.fields);
    if (!fields) return fields;
    // An inherited display is copied, not shared: the next step records results for this variant's
    // fields in it, and another variant may have different fields.
    if (!v.attrs.display && e.attrs.display) v.attrs.display = DisplayPtr::make(item.arena, e.attrs.display.get());
    // An inherited display also takes this branch, so the enum's `transparent` passes down only
    // when neither the variant nor the enum has a display.
    if (v.attrs.display) record_display(*v.attrs.display, v.fields, spans);
    else if (!v.attrs.transparent) v.attrs.transparent = e.attrs.transparent;
  }
  e.ident = *item.ident;
  e.generics = &item.generics;
  return Ok{};
}

Expected<Input> Input::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  Expected<Input> out = Input{};
  Input& input = *out;
  input.arena = &item.arena;
  switch (item.kind) {
    case syntax::DeriveInput::Kind::Struct: {
      // Emplaced first and filled where it lies; on failure only the error is returned and the
      // partial model goes away with `out`.
      auto s = Struct::from_parsed(item, spans, input.struct_item.emplace());
      if (!s) return s.error();
      return out;
    }
    case syntax::DeriveInput::Kind::Enum: {
      auto e = Enum::from_parsed(item, spans, input.enum_item.emplace());
      if (!e) return e.error();
      return out;
    }
    case syntax::DeriveInput::Kind::Union:
      break;
  }
  return error_spanning(item.tokens, msg(Msg::UnionNotSupported));
}

}  // namespace varrow
