/*
 * Checks a parsed struct or enum against the attribute rules of the derive and turns one that
 * passes into arms with resolved field roles. Control enters at the overload taking an Input,
 * which runs every check for the item before it builds an arm, so arm building can assert what the
 * checks have settled. Structs and variants go through the same field checks. The order of the
 * checks decides which error the user sees when several rules are broken. The result holds
 * pointers into the model, which must therefore outlive it and stay in place.
 */
#include "valid.hpp"


#include "messages.hpp"
#include "printer.hpp"
#include "prop.hpp"

namespace varrow {

namespace {

Error at(const syntax::Attribute& attr, Str message) { return error_spanning(attr.tokens, message); }

// The checks shared by a struct and a variant. `whole` is what the
// exactly-one-field error spans for a variant; a struct points at the
// transparent attribute itself.
Status validate_fields(const TextPool& pool, const Attrs& attrs, const Vec<Field>& fields,
                       const syntax::Variant* whole) {
  if (auto ok = check_non_field_attrs(attrs); !ok) return ok;
  if (attrs.transparent) {
    // A field list with no fields fails here too. The check in arm_of relies on this before it
    // takes the first field.
    if (fields.size() != 1) {
      const Str message = msg(Msg::TransparentNeedsOneField);
      return whole ? error_spanning(whole->tokens, message) : at(*attrs.transparent->attr, message);
    }
    // Only an explicit `#[source]` is refused: a `#[from]` on the single field passes this loop
    // and goes on to check_field_attrs.
    for (const Field& f : fields) {
      if (!f.attrs.source) continue;
      return at(*f.attrs.source, whole ? msg(Msg::TransparentVariantSource)
                                       : msg(Msg::TransparentStructSource));
    }
  }
  if (auto ok = check_field_attrs(pool, fields); !ok) return ok;
  // A display attribute does not belong on a field.
  for (const Field& f : fields)
    if (f.attrs.display) return at(*f.attrs.display->attr, msg(Msg::DisplayNotExpectedHere));
  return Ok{};
}

}  // namespace

namespace {

Arm arm_of(const Token* ident, const Attrs& attrs, const Vec<Field>& fields) {
  Arm a;
  a.ident = ident;
  a.fields = &fields;
  if (attrs.display) a.display = &*attrs.display;
  if (attrs.transparent) {
    VARROW_CHECK(fields.size() == 1);
    a.transparent = &fields[0];
    a.transparent_span = attrs.transparent->span;
  }
  a.source = source_field(fields);
  a.backtrace = backtrace_field(fields);
  a.from = from_field(fields);
  // The backtrace must be tested first because it is dereferenced; the `from` field may still be
  // null here.
  a.from_backtrace = a.backtrace ? distinct_backtrace_field(*a.backtrace, a.from) : nullptr;
  return a;
}

void add_arm(Valid& v, const Arm& a) {
  // A transparent arm counts as having a source even when source_field found none.
  v.has_source = v.has_source || a.source || a.transparent;
  v.has_backtrace = v.has_backtrace || a.backtrace;
  if (a.display) v.uses_as_display = v.uses_as_display || a.display->uses_as_display;
  v.arms.push_back(a);
}

}  // namespace

Expected<Valid> validate(const Input& input) {
  Valid v;
  // With no struct item the enum item is dereferenced unchecked, so an Input must hold one of the
  // two.
  if (const Struct* s = input.struct_item ? &*input.struct_item : nullptr) {
    if (auto ok = validate(*s); !ok) return ok.error();
    v.pool = s->pool;
    v.ident = s->ident;
    v.generics = s->generics;
    v.arms.reserve_in(input.arena, 1);
    add_arm(v, arm_of(nullptr, s->attrs, s->fields));
    v.has_display = s->attrs.transparent || s->attrs.display;
    return v;
  }
  const Enum& e = *input.enum_item;
  if (auto ok = validate(e); !ok) return ok.error();
  v.pool = e.pool;
  v.ident = e.ident;
  v.generics = e.generics;
  v.is_enum = true;
  v.arms.reserve_in(input.arena, e.variants.size());
  for (const Variant& variant : e.variants) add_arm(v, arm_of(&variant.ident, variant.attrs, variant.fields));
  v.has_display = varrow::has_display(e);
  return v;
}

Status validate(const Struct& s) { return validate_fields(*s.pool, s.attrs, s.fields, nullptr); }

Status validate(const Enum& e) {
  if (auto ok = check_non_field_attrs(e.attrs); !ok) return ok;
  // The qualifier is needed: the new variable already hides the function's name inside its own
  // initializer.
  const bool has_display = varrow::has_display(e);
  for (const Variant& v : e.variants) {
    VARROW_CHECK(v.syntax != nullptr);
    if (auto ok = validate_fields(*e.pool, v.attrs, v.fields, v.syntax); !ok) return ok;
    if (has_display && !v.attrs.display && !v.attrs.transparent)
      return error_spanning(v.syntax->tokens, msg(Msg::MissingDisplay));
  }
  // Types are compared by their printed text, so `io::Error` and `std::io::Error` count as
  // different. With `A(#[from] io::Error), B(#[from] io::Error)` the second insert fails and the
  // error lands on B's field.
  NameSet from_types;
  String printed;  // one buffer for every type's text
  for (const Variant& v : e.variants) {
    const Field* from = from_field(v.fields);
    if (!from) continue;
    printed.clear();
    print_append(printed, e.pool, from->ty->tokens);
    if (!from_types.insert(printed))
      return error_spanning(from->syntax->tokens,
                            msg(Msg::FromSameType));
  }
  return Ok{};
}

Status check_non_field_attrs(const Attrs& attrs) {
  if (attrs.from) return at(*attrs.from, msg(Msg::FromNotExpectedHere));
  if (attrs.source) return at(*attrs.source, msg(Msg::SourceNotExpectedHere));
  if (attrs.backtrace)
    return at(*attrs.backtrace, msg(Msg::BacktraceNotExpectedHere));
  if (attrs.display && attrs.transparent)
    return at(*attrs.display->attr, msg(Msg::TransparentWithDisplay));
  return Ok{};
}

Status check_field_attrs(const TextPool& pool, const Vec<Field>& fields) {
  const Field* from = nullptr;
  const Field* source = nullptr;
  const Field* backtrace = nullptr;
  bool has_backtrace = false;
  for (const Field& f : fields) {
    if (f.attrs.from) {
      if (from) return at(*f.attrs.from, msg(Msg::DuplicateFrom));
      from = &f;
    }
    if (f.attrs.source) {
      if (source) return at(*f.attrs.source, msg(Msg::DuplicateSource));
      source = &f;
    }
    if (f.attrs.backtrace) {
      if (backtrace) return at(*f.attrs.backtrace, msg(Msg::DuplicateBacktrace));
      backtrace = &f;
      has_backtrace = true;
    }
    if (f.attrs.transparent)
      return at(*f.attrs.transparent->attr,
                msg(Msg::TransparentOnField));
    // A backtrace known by its type raises the field limit below but leaves the `backtrace`
    // pointer null, so it never counts as a duplicate.
    if (f.backtrace_type) has_backtrace = true;
  }
  if (from && source && !same_member(from->member, source->member))
    return at(*from->attrs.from, msg(Msg::FromNotOnSource));
  if (from) {
    // `(#[from] io::Error, Backtrace)` has no backtrace attribute but a backtrace type, so the
    // limit is 2 and it passes. When one field carries both `#[from]` and `#[backtrace]` the limit
    // is 1, and any second field is an error.
    std::size_t max_fields = backtrace ? (same_member(backtrace->member, from->member) ? 1 : 2)
                                       : (has_backtrace ? 2 : 1);
    if (fields.size() > max_fields)
      return at(*from->attrs.from, msg(Msg::FromWithOtherFields));
  }
  // If both are set they name the same member, since a mismatch has already returned.
  if (const Field* src = source ? source : from; src && contains_non_static_lifetime(pool, *src->ty))
    return error_spanning(src->ty->tokens,
                          msg(Msg::NonStaticSource));
  return Ok{};
}

// Recursion follows the nesting of the type, which the parser bounds by
// kMaxDepth.
bool contains_non_static_lifetime(const TextPool& pool, const syntax::Type& grouped) {
  const syntax::Type& ty = syntax::ungrouped(grouped);
  switch (ty.kind) {
    case syntax::Type::Kind::Path: {
      // An empty path must leave here, before back() is called.
      if (ty.path.segments.empty()) return false;
      const syntax::PathSegment& last = ty.path.segments.back();
      if (last.args != syntax::PathSegment::Args::Angle) return false;
      // For `Box<&'a str>` the type argument recurses into the reference case, finds `a` and gives
      // true; `Box<&'static str>` gives false.
      for (const syntax::GenericArgument& arg : last.angle) {
        using K = syntax::GenericArgument::Kind;
        if (arg.kind == K::Lifetime && arg.lifetime && !pool.text_is(*arg.lifetime, "static")) return true;
        if (arg.kind == K::Type && arg.ty && contains_non_static_lifetime(pool, *arg.ty)) return true;
      }
      return false;
    }
    case syntax::Type::Kind::Reference:
      // An elided lifetime, as in `&str`, gives false.
      return ty.lifetime && !pool.text_is(*ty.lifetime, "static");
    default:
      return false;
  }
}

}  // namespace varrow
