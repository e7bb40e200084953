/*
 * Picks fields by role, from attributes first and then, for source and backtrace, from the field's
 * name or type. Each search returns the first match as a pointer into the caller's vector, or
 * null, so the result is good only while that vector stays unchanged.
 */
#include "prop.hpp"

#include "span.hpp"

namespace varrow {

const Field* from_field(const Vec<Field>& fields) {
  for (const Field& f : fields)
    if (f.attrs.from) return &f;
  return nullptr;
}

const Field* source_field(const Vec<Field>& fields) {
  // Attributes get a full pass before names, so one on a later field wins: given a plain `source`
  // field followed by `cause` marked #[source], the result is `cause`.
  for (const Field& f : fields)
    if (f.attrs.from || f.attrs.source) return &f;
  for (const Field& f : fields)
    if (f.member.is_named() && f.member.ident == kw::source) return &f;
  return nullptr;
}

const Field* backtrace_field(const Vec<Field>& fields) {
  for (const Field& f : fields)
    if (f.attrs.backtrace) return &f;
  for (const Field& f : fields)
    if (f.backtrace_type) return &f;
  return nullptr;
}

const Field* distinct_backtrace_field(const Field& backtrace, const Field* from) {
  if (from && same_member(from->member, backtrace.member))
    return nullptr;
  return &backtrace;
}

bool type_is_backtrace(const TextPool& pool, const syntax::Type& grouped) {
  const syntax::Type& ty = syntax::ungrouped(grouped);
  if (ty.kind != syntax::Type::Kind::Path || ty.path.segments.empty()) return false;
  const syntax::PathSegment& last = ty.path.segments.back();
  return pool.text_is(*last.ident, "Backtrace") && last.args_empty();
}

bool same_member(const Member& a, const Member& b) {
  VARROW_CHECK(a.is_named() == b.is_named());
  return a.is_named() ? a.ident == b.ident : a.index == b.index;
}


Span source_span(const Field& f) {
  if (f.attrs.source) return f.attrs.source->single_ident->span;
  if (f.attrs.from) return f.attrs.from->single_ident->span;
  return member_span(f.member);
}

const Field* distinct_backtrace_field(const Vec<Field>& fields) {
  const Field* bt = backtrace_field(fields);
  return bt ? distinct_backtrace_field(*bt, from_field(fields)) : nullptr;
}

bool has_display(const Enum& e) {
  if (e.attrs.display || e.attrs.transparent) return true;
  bool all_transparent = true;
  for (const Variant& v : e.variants) {
    if (v.attrs.display) return true;
    if (!v.attrs.transparent) all_transparent = false;
  }
  // An enum without variants arrives with the flag still true and so counts as having a display;
  // one unmarked variant beside transparent ones gives false.
  return all_transparent;
}

}  // namespace varrow
