#include "ast.hpp"

#include <string>

#include "fmt.hpp"

namespace varrow {

void Member::to_tokens(TokenStream& out) const {
  if (is_named()) out.ident(ident, span);
  else out.literal(std::to_string(index), span);
}

Expected<std::vector<Field>> Field::multiple_from_parsed(const syntax::Fields& fields, const ParamsInScope& scope,
                                                         Span default_span) {
  std::vector<Field> out;
  out.reserve(fields.list.size());
  std::uint32_t i = 0;
  for (const syntax::Field& f : fields.list) {
    auto field = from_parsed(i++, f, scope, default_span);
    if (!field) return field.error();
    out.push_back(std::move(*field));
  }
  return out;
}

Expected<Field> Field::from_parsed(std::uint32_t i, const syntax::Field& node, const ParamsInScope& scope,
                                   Span default_span) {
  auto attrs = get(node.attrs);
  if (!attrs) return attrs.error();
  Field f;
  f.syntax = &node;
  f.attrs = std::move(*attrs);
  if (node.ident) {
    f.member.ident = node.ident->text;
    f.member.span = node.ident->span;
  } else {
    f.member.index = i;
    f.member.span = default_span;
  }
  f.ty = node.ty.get();
  f.uses_type_param = scope.intersects(*node.ty);
  return f;
}

Expected<Variant> Variant::from_parsed(const syntax::Variant& node, const ParamsInScope& scope, Span default_span) {
  auto attrs = get(node.attrs);
  if (!attrs) return attrs.error();
  Variant v;
  v.syntax = &node;
  Span span = attrs->span().value_or(default_span);
  v.attrs = std::move(*attrs);
  v.ident = *node.ident;
  auto fields = Field::multiple_from_parsed(node.fields, scope, span);
  if (!fields) return fields.error();
  v.fields = std::move(*fields);
  return v;
}

Expected<Struct> Struct::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  auto attrs = get(item.attrs);
  if (!attrs) return attrs.error();
  ParamsInScope scope(item.generics);
  Span span = attrs->span().value_or(kCallSite);
  auto fields = Field::multiple_from_parsed(item.fields, scope, span);
  if (!fields) return fields.error();
  Struct s;
  s.attrs = std::move(*attrs);
  s.fields = std::move(*fields);
  if (s.attrs.display) expand_shorthand(*s.attrs.display, s.fields, spans);
  s.ident = *item.ident;
  s.generics = &item.generics;
  return s;
}

Expected<Enum> Enum::from_parsed(const syntax::DeriveInput& item, SpanTable& spans) {
  auto attrs = get(item.attrs);
  if (!attrs) return attrs.error();
  ParamsInScope scope(item.generics);
  Span span = attrs->span().value_or(kCallSite);
  Enum e;
  e.attrs = std::move(*attrs);
  e.variants.reserve(item.variants.size());
  for (const syntax::Variant& node : item.variants) {
    auto v = Variant::from_parsed(node, scope, span);
    if (!v) return v.error();
    if (!v->attrs.display && e.attrs.display) v->attrs.display = e.attrs.display;
    if (v->attrs.display) expand_shorthand(*v->attrs.display, v->fields, spans);
    else if (!v->attrs.transparent) v->attrs.transparent = e.attrs.transparent;
    e.variants.push_back(std::move(*v));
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
      return Input{std::move(*s), std::nullopt};
    }
    case syntax::DeriveInput::Kind::Enum: {
      auto e = Enum::from_parsed(item, spans);
      if (!e) return e.error();
      return Input{std::nullopt, std::move(*e)};
    }
    case syntax::DeriveInput::Kind::Union:
      break;
  }
  return error_spanning(item.tokens, "union as errors are not supported");
}

}  // namespace varrow
