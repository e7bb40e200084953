#include "expand.hpp"

#include <new>

#include "generics.hpp"
#include "messages.hpp"
#include "prop.hpp"
#include "quote.hpp"
#include "span.hpp"
#include "valid.hpp"

namespace varrow {

namespace {

void derived_attrs(TokenStream& out) {
  static const Template t("#[allow(unused_qualifications)] #[automatically_derived]");
  t.emit(out);
}

}  // namespace

Outcome run_derive(const TokenStream& input, TokenSink* sink) {
  Outcome o;
  o.tokens.pool = input.pool;
  auto item = syntax::parse_derive_input(input);
  if (!item) {
    item.error().to_compile_error(o.tokens);
    o.error = move(item.error());
    return o;
  }
  o.parsed = true;
  o.tokens = derive(*item, o.spans, &o.error, sink);
  return o;
}

TokenStream derive(const syntax::DeriveInput& item, SpanTable& spans, Optional<Error>* error_out, TokenSink* sink) {
  Optional<Error> error;
  try {
    auto out = try_expand(item, spans, sink);
    if (out) return move(*out);
    error = move(out.error());
  } catch (const InternalFault& f) {
    error = error_spanning(item.tokens, msg(Msg::InternalError, f.what));
  } catch (const std::bad_alloc&) {
    error = error_spanning(item.tokens, msg(Msg::InternalError, "out of memory"));
  }
  if (error_out) *error_out = error;
  if (sink) sink->discard();
  return fallback(item, *error);
}

Expected<TokenStream> try_expand(const syntax::DeriveInput& item, SpanTable& spans, TokenSink* sink) {
#ifdef VARROW_FAULT_INJECTION
  // Test builds only: these names exercise the paths of internal faults.
  if (item.pool->text_is(*item.ident, "VarrowInjectFault")) VARROW_CHECK(!"injected fault");
  if (item.pool->text_is(*item.ident, "VarrowInjectOutOfMemory")) throw std::bad_alloc();
#endif
  auto input = Input::from_parsed(item, spans);
  if (!input) return input.error();
  auto valid = validate(*input);
  if (!valid) return valid.error();
  if (input->struct_item) return impl_struct(move(*input->struct_item), spans, sink);
  return impl_enum(move(*input->enum_item), spans, sink);
}

TokenStream fallback(const syntax::DeriveInput& item, const Error& error) {
  TextPool& pool = *item.pool;
  TokenStream out(pool);
  error.to_compile_error(out);

  TokenStream impl_generics(pool), ty_generics(pool), ty(pool), predicates(pool), where_clause(pool);
  item.generics.impl_generics(impl_generics);
  item.generics.ty_generics(ty_generics);
  ty.push(*item.ident);
  for (const TokenStream& p : item.generics.where_clause.predicates) {
    predicates.append(p);
    predicates.punct(',');
  }
  item.generics.where_clause.to_tokens(where_clause);

  static const Template error_impl(
      "impl #impl_generics std::error::Error for #ty #ty_generics"
      " where #predicates for<'workaround> #ty #ty_generics: ::core::fmt::Debug, {}");
  static const Template display_impl(
      "impl #impl_generics ::core::fmt::Display for #ty #ty_generics #where_clause {"
      "  fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
      "    ::core::unreachable!()"
      "  }"
      "}");
  derived_attrs(out);
  error_impl.emit(out, {{"impl_generics", impl_generics}, {"ty", ty}, {"ty_generics", ty_generics},
                        {"predicates", predicates}});
  derived_attrs(out);
  display_impl.emit(out, {{"impl_generics", impl_generics}, {"ty", ty}, {"ty_generics", ty_generics},
                          {"where_clause", where_clause}});
  return out;
}

// ---------------------------------------------------------------------------
// Generation helpers

namespace {

TokenStream tokens_of(TextPool& pool, TokenRange r) {
  TokenStream s(pool);
  s.append(r);
  return s;
}

// `_0` for a positional member, the identifier for a named one; the
// binding a pattern made by fields_pat gives the field.
void binding_of(TokenStream& out, const Member& m) {
  if (m.is_named()) {
    out.ident(m.ident, m.span);
  } else {
    char name[12] = {'_'};
    std::size_t n = 1;
    char digits[10];
    std::size_t d = 0;
    std::uint32_t v = m.index;
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (d) name[n++] = digits[--d];
    out.ident(Str(name, n), m.span);
  }
}

// Hole fillers that write in place, so that no stream is built for them.
struct MemberOf {
  const Member* m;
  void operator()(TokenStream& out) const { m->to_tokens(out); }
};
struct BindingOf {
  const Member* m;
  void operator()(TokenStream& out) const { binding_of(out, *m); }
};
struct FieldsPat {
  const Vec<Field>* fields;
  void operator()(TokenStream& out) const { fields_pat(out, *fields); }
};
struct UseAsDisplay {
  bool uses;
  void operator()(TokenStream& out) const { use_as_display(out, uses); }
};

TokenStream ident_tokens(TextPool& pool, Str text, Span span = kCallSite) {
  TokenStream s(pool);
  s.ident(text, span);
  return s;
}

TokenStream trait_tokens(TextPool& pool, Trait t) {
  TokenStream s(pool);
  trait_to_tokens(t, s);
  return s;
}

}  // namespace

void fields_pat(TokenStream& out, const Vec<Field>& fields) {
  bool named = !fields.empty() && fields[0].member.is_named();
  std::size_t g = out.open(named || fields.empty() ? Delimiter::Brace : Delimiter::Parenthesis);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.punct(',');
    binding_of(out, fields[i].member);
  }
  out.close(g);
}

void use_as_display(TokenStream& out, bool uses) {
  if (uses) {
    static const Template t("use varrow::__private::AsDisplay as _;");
    t.emit(out);
  }
}

void from_initializer(TokenStream& out, const Field& from_field, const Field* backtrace_field) {
  static const Template some("::core::option::Option::Some(source)");
  static const Template plain("source");
  static const Template bt_some("#backtrace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),");
  static const Template bt_from("#backtrace: ::core::convert::From::from(std::backtrace::Backtrace::capture()),");
  static const Template init("{ #from_member: #some_source, #backtrace_init }");
  const TextPool& pool = *out.pool;
  auto some_source = [&](TokenStream& o) { (type_is_option(pool, *from_field.ty) ? some : plain).emit(o); };
  auto backtrace_init = [&](TokenStream& o) {
    if (!backtrace_field) return;
    (type_is_option(pool, *backtrace_field->ty) ? bt_some : bt_from)
        .emit(o, {{"backtrace", MemberOf{&backtrace_field->member}}});
  };
  init.emit(out, {{"from_member", MemberOf{&from_field.member}},
                  {"some_source", some_source},
                  {"backtrace_init", backtrace_init}});
}

const syntax::Type* type_parameter_of_option(const TextPool& pool, const syntax::Type& grouped) {
  const syntax::Type& ty = syntax::ungrouped(grouped);
  if (ty.kind != syntax::Type::Kind::Path || ty.path.segments.empty()) return nullptr;
  const syntax::PathSegment& last = ty.path.segments.back();
  if (!pool.text_is(*last.ident, "Option") || last.args != syntax::PathSegment::Args::Angle || last.angle.size() != 1)
    return nullptr;
  const syntax::GenericArgument& arg = last.angle[0];
  if (arg.kind != syntax::GenericArgument::Kind::Type) return nullptr;
  return arg.ty.get();
}

bool type_is_option(const TextPool& pool, const syntax::Type& ty) {
  return type_parameter_of_option(pool, ty) != nullptr;
}

TokenRange unoptional_type(const TextPool& pool, const syntax::Type& ty) {
  const syntax::Type* inner = type_parameter_of_option(pool, ty);
  return (inner ? *inner : ty).tokens;
}

// ---------------------------------------------------------------------------
// Generators

namespace {

// Hands the finished top-level items of `out` to the sink, if there is one.
void flush(TokenStream& out, const SpanTable& spans, TokenSink* sink) {
  if (sink) sink->take(out, spans);
}

struct SplitGenerics {
  TokenStream impl_generics, ty_generics, where_clause;
  SplitGenerics(TextPool& pool, const syntax::Generics& g)
      : impl_generics(pool), ty_generics(pool), where_clause(pool) {
    g.impl_generics(impl_generics);
    g.ty_generics(ty_generics);
    g.where_clause.to_tokens(where_clause);
  }
};

TokenStream where_tokens(TextPool& pool, const syntax::WhereClause& w) {
  TokenStream s(pool);
  w.to_tokens(s);
  return s;
}

void insert_self_bounds(TextPool& pool, InferredBounds& bounds, const syntax::Generics& generics) {
  if (!generics.has_type_param()) return;
  TokenStream self = ident_tokens(pool, "Self");
  bounds.insert(self, trait_tokens(pool, Trait::Debug));
  bounds.insert(self, trait_tokens(pool, Trait::Display));
}

const Template& source_method_template() {
  static const Template t(
      "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
      "  use varrow::__private::AsDynError as _;"
      "  #body"
      "}");
  return t;
}

// The provide method goes through the support library, which keeps it only
// where the compiler offers `std::error::Request`, so that an error with a
// backtrace field compiles on a stable compiler too.
const Template& provide_signature() {
  static const Template t(
      "varrow::__private::provide_method! {"
      "  fn provide<'_request>(&'_request self, #request: &mut std::error::Request<'_request>) { #body }"
      "}");
  return t;
}

const Template& error_impl_template() {
  static const Template t(
      "#[allow(unused_qualifications)] #[automatically_derived]"
      " impl #impl_generics std::error::Error for #ty #ty_generics #where_clause { #source_method #provide_method }");
  return t;
}

const Template& display_impl_head() {
  static const Template t(
      "#[allow(unused_qualifications)] #[automatically_derived]"
      " impl #impl_generics ::core::fmt::Display for #ty #ty_generics #where_clause { #body }");
  return t;
}

template <class Source, class Provide>
void emit_error_impl(TokenStream& out, const SplitGenerics& split, const TokenStream& ty,
                     const InferredBounds& bounds, const syntax::Generics& generics, const Source& source_method,
                     const Provide& provide_method) {
  error_impl_template().emit(out, {{"impl_generics", split.impl_generics},
                                   {"ty", ty},
                                   {"ty_generics", split.ty_generics},
                                   {"where_clause", where_tokens(*out.pool, bounds.augment_where_clause(generics))},
                                   {"source_method", source_method},
                                   {"provide_method", provide_method}});
}

template <class Body>
void emit_display_impl(TokenStream& out, const SplitGenerics& split, const TokenStream& ty,
                       const InferredBounds& bounds, const syntax::Generics& generics, const Body& body) {
  display_impl_head().emit(out, {{"impl_generics", split.impl_generics},
                                 {"ty", ty},
                                 {"ty_generics", split.ty_generics},
                                 {"where_clause", where_tokens(*out.pool, bounds.augment_where_clause(generics))},
                                 {"body", body}});
}

const Template& from_impl_template() {
  static const Template t(
      "#[allow(unused_qualifications)] #[automatically_derived]"
      " impl #impl_generics ::core::convert::From<#from> for #ty #ty_generics #where_clause {"
      "  #[allow(deprecated)]"
      "  fn from(source: #from) -> Self { #constructor #from_body }"
      "}");
  return t;
}

// Forwards the request to the source: `self.#source` in a struct, the
// binding `source` in an enum arm. Every created token carries `span`.
void source_provide(TokenStream& out, const Hole& source, bool optional, const TokenStream& request, Span span,
                    bool in_struct) {
  static const Template struct_opt(
      "if let ::core::option::Option::Some(source) = &self.#source { source.as_dyn_error().provide(#request); }");
  static const Template struct_plain("self.#source.as_dyn_error().provide(#request);");
  static const Template arm_opt(
      "if let ::core::option::Option::Some(source) = #source { source.as_dyn_error().provide(#request); }");
  static const Template arm_plain("#source.as_dyn_error().provide(#request);");
  const Template& t = in_struct ? (optional ? struct_opt : struct_plain) : (optional ? arm_opt : arm_plain);
  t.emit(out, {source, {"request", request}}, span);
}

// Provides the backtrace itself: `self.#backtrace` in a struct, the binding
// `backtrace` in an enum arm.
void self_provide(TokenStream& out, const Hole& backtrace, bool optional, const TokenStream& request, bool in_struct) {
  static const Template struct_opt(
      "if let ::core::option::Option::Some(backtrace) = &self.#backtrace {"
      "  #request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
      "}");
  static const Template struct_plain("#request.provide_ref::<std::backtrace::Backtrace>(&self.#backtrace);");
  static const Template arm_opt(
      "if let ::core::option::Option::Some(backtrace) = #backtrace {"
      "  #request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
      "}");
  static const Template arm_plain("#request.provide_ref::<std::backtrace::Backtrace>(#backtrace);");
  const Template& t = in_struct ? (optional ? struct_opt : struct_plain) : (optional ? arm_opt : arm_plain);
  t.emit(out, {backtrace, {"request", request}});
}

TokenStream error_trait(TextPool& pool) {
  static const Template t("std::error::Error");
  TokenStream s(pool);
  t.emit(s);
  return s;
}

TokenStream static_error_trait(TextPool& pool) {
  static const Template t("std::error::Error + 'static");
  TokenStream s(pool);
  t.emit(s);
  return s;
}

void from_impl(TokenStream& out, const SplitGenerics& split, const TokenStream& ty, const TokenStream& constructor,
               const Field& from_field, const Field* backtrace) {
  const TokenRange from = unoptional_type(*out.pool, *from_field.ty);
  from_impl_template().emit(out, {{"impl_generics", split.impl_generics},
                                  {"from", from},
                                  {"ty", ty},
                                  {"ty_generics", split.ty_generics},
                                  {"where_clause", split.where_clause},
                                  {"constructor", constructor},
                                  {"from_body", [&](TokenStream& o) { from_initializer(o, from_field, backtrace); }}});
}

void insert_display_bounds(TextPool& pool, InferredBounds& bounds, const Vec<FieldTrait>& traits,
                           const Vec<Field>& fields) {
  for (const FieldTrait& ft : traits) {
    VARROW_CHECK(ft.field < fields.size());
    const Field& f = fields[ft.field];
    if (f.uses_type_param) bounds.insert(tokens_of(pool, f.ty->tokens), trait_tokens(pool, ft.trait));
  }
}

}  // namespace

// Bounds are collected before anything is written: the where clauses come
// first in the output, ahead of the arms and bodies that need them, which
// are then written in place.

TokenStream impl_struct(Struct input, SpanTable& spans, TokenSink* sink) {
  TextPool& pool = *input.pool;
  // Tokens placed at a user's token still name the derive's own bindings
  // (`self`, the arm's `transparent`), which live at the call site.
  auto own = [&spans](Span at) { return spans.resolved_at(at, kCallSite); };
  const syntax::Generics& generics = *input.generics;
  SplitGenerics split(pool, generics);
  TokenStream ty(pool);
  ty.push(input.ident);
  const Field* src = input.attrs.transparent ? nullptr : input.source_field();
  const Field* bt = input.backtrace_field();

  InferredBounds error_bounds;
  if (input.attrs.transparent) {
    VARROW_CHECK(!input.fields.empty());
    const Field& only = input.fields[0];
    if (only.uses_type_param) error_bounds.insert(tokens_of(pool, only.ty->tokens), error_trait(pool));
  } else if (src && src->uses_type_param) {
    error_bounds.insert(tokens_of(pool, unoptional_type(pool, *src->ty)), static_error_trait(pool));
  }
  insert_self_bounds(pool, error_bounds, generics);

  auto source_method = [&](TokenStream& out) {
    if (!input.attrs.transparent && !src) return;
    auto body = [&](TokenStream& o) {
      if (input.attrs.transparent) {
        static const Template t("std::error::Error::source(self.#member.as_dyn_error())");
        t.emit(o, {{"member", MemberOf{&input.fields[0].member}}}, own(input.attrs.transparent->span));
        return;
      }
      static const Template as_ref_t(".as_ref()?");
      static const Template self_t("self.");
      static const Template dyn_t(".as_dyn_error()");
      auto dyn_error = [&](TokenStream& d) {
        self_t.emit(d, {}, own(src->source_span()));
        src->member.to_tokens(d);
        if (type_is_option(pool, *src->ty)) as_ref_t.emit(d, {}, own(member_span(src->member)));
        dyn_t.emit(d, {}, own(src->source_span()));
      };
      static const Template some("::core::option::Option::Some(#dyn_error)");
      some.emit(o, {{"dyn_error", dyn_error}});
    };
    source_method_template().emit(out, {{"body", body}});
  };

  auto provide_method = [&](TokenStream& out) {
    if (!bt) return;
    TokenStream request = ident_tokens(pool, "request");
    // A transparent struct's field can be a source here too (by name).
    const Field* src = input.source_field();
    auto body = [&](TokenStream& o) {
      if (src) {
        static const Template use_t("use varrow::__private::AsDynError as _;");
        use_t.emit(o);
        source_provide(o, {"source", MemberOf{&src->member}}, type_is_option(pool, *src->ty), request,
                       own(member_span(src->member)), true);
      }
      if (!src || !same_member(src->member, bt->member))
        self_provide(o, {"backtrace", MemberOf{&bt->member}}, type_is_option(pool, *bt->ty), request, true);
    };
    provide_signature().emit(out, {{"request", request}, {"body", body}});
  };

  auto display_impl = [&](TokenStream& out) {
    if (!input.attrs.transparent && !input.attrs.display) return;
    InferredBounds display_bounds;
    if (input.attrs.transparent) insert_display_bounds(pool, display_bounds, {{0, Trait::Display}}, input.fields);
    else insert_display_bounds(pool, display_bounds, input.attrs.display->field_traits, input.fields);
    auto body = [&](TokenStream& o) {
      if (input.attrs.transparent) {
        static const Template t("::core::fmt::Display::fmt(&self.#only_field, __formatter)");
        t.emit(o, {{"only_field", MemberOf{&input.fields[0].member}}});
        return;
      }
      const Display& d = *input.attrs.display;
      auto display = [&](TokenStream& x) { d.to_tokens(x); };
      static const Template t("#use_as_display #[allow(unused_variables, deprecated)] let Self #pat = self; #display");
      t.emit(o, {{"use_as_display", UseAsDisplay{d.uses_as_display}},
                 {"pat", FieldsPat{&input.fields}},
                 {"display", display}});
    };
    static const Template fmt_t(
        "#[allow(clippy::used_underscore_binding)]"
        " fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { #body }");
    auto fmt = [&](TokenStream& o) { fmt_t.emit(o, {{"body", body}}); };
    emit_display_impl(out, split, ty, display_bounds, generics, fmt);
  };

  TokenStream out(pool);
  // Room for what a struct usually needs, so the stream grows rarely.
  out.toks.reserve(256 + 16 * input.fields.size());
  emit_error_impl(out, split, ty, error_bounds, generics, source_method, provide_method);
  flush(out, spans, sink);
  display_impl(out);
  if (const Field* from_field = input.from_field()) {
    flush(out, spans, sink);
    from_impl(out, split, ty, ty, *from_field, input.distinct_backtrace_field());
  }
  return out;
}

TokenStream impl_enum(Enum input, SpanTable& spans, TokenSink* sink) {
  TextPool& pool = *input.pool;
  // Tokens placed at a user's token still name the derive's own bindings
  // (`self`, the arm's `transparent`), which live at the call site.
  auto own = [&spans](Span at) { return spans.resolved_at(at, kCallSite); };
  const syntax::Generics& generics = *input.generics;
  SplitGenerics split(pool, generics);
  TokenStream ty(pool);
  ty.push(input.ident);
  const bool has_source = input.has_source();
  const bool has_backtrace = input.has_backtrace();
  const bool has_display = input.has_display();

  auto variant_path = [&](TokenStream& out, const Variant& v) {
    out.append(ty);
    out.puncts("::");
    out.push(v.ident);
  };

  InferredBounds error_bounds;
  if (has_source) {
    for (const Variant& v : input.variants) {
      if (v.attrs.transparent) {
        VARROW_CHECK(!v.fields.empty());
        const Field& only = v.fields[0];
        if (only.uses_type_param) error_bounds.insert(tokens_of(pool, only.ty->tokens), error_trait(pool));
      } else if (const Field* src = v.source_field(); src && src->uses_type_param) {
        error_bounds.insert(tokens_of(pool, unoptional_type(pool, *src->ty)), static_error_trait(pool));
      }
    }
  }
  insert_self_bounds(pool, error_bounds, generics);

  auto source_method = [&](TokenStream& out) {
    if (!has_source) return;
    auto arms = [&](TokenStream& o) {
      for (const Variant& v : input.variants) {
        auto path = [&](TokenStream& x) { variant_path(x, v); };
        if (v.attrs.transparent) {
          static const Template pat("#path { #member: transparent } =>");
          static const Template call("std::error::Error::source(transparent.as_dyn_error())");
          pat.emit(o, {{"path", path}, {"member", MemberOf{&v.fields[0].member}}});
          call.emit(o, {}, own(v.attrs.transparent->span));
          o.punct(',');
        } else if (const Field* src = v.source_field()) {
          static const Template as_ref_t(".as_ref()?");
          static const Template dyn_t(".as_dyn_error()");
          auto dyn_error = [&](TokenStream& d) {
            d.ident("source");
            if (type_is_option(pool, *src->ty)) as_ref_t.emit(d, {}, own(member_span(src->member)));
            dyn_t.emit(d, {}, own(src->source_span()));
          };
          static const Template arm("#path { #source: source, .. } => ::core::option::Option::Some(#dyn_error),");
          arm.emit(o, {{"path", path}, {"source", MemberOf{&src->member}}, {"dyn_error", dyn_error}});
        } else {
          static const Template none("#path {..} => ::core::option::Option::None,");
          none.emit(o, {{"path", path}});
        }
      }
    };
    static const Template body("#[allow(deprecated)] match self { #arms }");
    auto b = [&](TokenStream& o) { body.emit(o, {{"arms", arms}}); };
    source_method_template().emit(out, {{"body", b}});
  };

  auto provide_method = [&](TokenStream& out) {
    if (!has_backtrace) return;
    TokenStream request = ident_tokens(pool, "request");
    TokenStream source_var = ident_tokens(pool, "source");
    TokenStream backtrace_var = ident_tokens(pool, "backtrace");
    static const Template use_t("use varrow::__private::AsDynError as _;");
    auto arms = [&](TokenStream& o) {
      for (const Variant& v : input.variants) {
        auto path = [&](TokenStream& x) { variant_path(x, v); };
        const Field* bt = v.backtrace_field();
        const Field* src = v.source_field();
        if (bt && src && same_member(bt->member, src->member)) {
          // One field is both the source and the backtrace: bind it once.
          static const Template pat("#path { #backtrace: #source_var, .. } => { #body }");
          auto body = [&](TokenStream& x) {
            use_t.emit(x);
            source_provide(x, {"source", source_var}, type_is_option(pool, *src->ty), request, own(member_span(bt->member)),
                           false);
          };
          pat.emit(o, {{"path", path}, {"backtrace", MemberOf{&bt->member}}, {"source_var", source_var},
                       {"body", body}});
        } else if (bt && src && !bt->attrs.backtrace) {
          static const Template pat("#path { #backtrace: backtrace, #source: #source_var, .. } => { #body }");
          auto body = [&](TokenStream& x) {
            use_t.emit(x);
            source_provide(x, {"source", source_var}, type_is_option(pool, *src->ty), request, own(member_span(src->member)),
                           false);
            self_provide(x, {"backtrace", backtrace_var}, type_is_option(pool, *bt->ty), request, false);
          };
          pat.emit(o, {{"path", path}, {"backtrace", MemberOf{&bt->member}},
                       {"source", MemberOf{&src->member}}, {"source_var", source_var}, {"body", body}});
        } else if (bt) {
          static const Template pat("#path { #backtrace: backtrace, .. } => { #body }");
          auto body = [&](TokenStream& x) {
            self_provide(x, {"backtrace", backtrace_var}, type_is_option(pool, *bt->ty), request, false);
          };
          pat.emit(o, {{"path", path}, {"backtrace", MemberOf{&bt->member}}, {"body", body}});
        } else {
          static const Template pat("#path {..} => {}");
          pat.emit(o, {{"path", path}});
        }
      }
    };
    static const Template body("#[allow(deprecated)] match self { #arms }");
    auto b = [&](TokenStream& o) { body.emit(o, {{"arms", arms}}); };
    provide_signature().emit(out, {{"request", request}, {"body", b}});
  };

  auto display_impl = [&](TokenStream& out) {
    if (!has_display) return;
    InferredBounds display_bounds;
    bool uses = false;
    for (const Variant& v : input.variants) {
      if (v.attrs.display) {
        insert_display_bounds(pool, display_bounds, v.attrs.display->field_traits, v.fields);
        uses = uses || v.attrs.display->uses_as_display;
      } else {
        VARROW_CHECK(!v.fields.empty());
        insert_display_bounds(pool, display_bounds, {{0, Trait::Display}}, v.fields);
      }
    }
    auto arms = [&](TokenStream& o) {
      for (const Variant& v : input.variants) {
        auto display = [&](TokenStream& x) {
          if (v.attrs.display) {
            v.attrs.display->to_tokens(x);
          } else {
            static const Template t("::core::fmt::Display::fmt(#only_field, __formatter)");
            t.emit(x, {{"only_field", BindingOf{&v.fields[0].member}}});
          }
        };
        auto path = [&](TokenStream& x) { variant_path(x, v); };
        static const Template arm("#path #pat => #display,");
        arm.emit(o, {{"path", path}, {"pat", FieldsPat{&v.fields}}, {"display", display}});
      }
    };
    TokenStream void_deref(pool);
    if (input.variants.empty()) void_deref.punct('*');
    static const Template fmt_t(
        "fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
        "  #use_as_display"
        "  #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
        "  match #void_deref self { #arms }"
        "}");
    auto fmt = [&](TokenStream& o) {
      fmt_t.emit(o, {{"use_as_display", UseAsDisplay{uses}}, {"void_deref", void_deref}, {"arms", arms}});
    };
    emit_display_impl(out, split, ty, display_bounds, generics, fmt);
  };

  TokenStream out(pool);
  // Room for what one implementation usually needs, so the stream grows
  // rarely: its arms take about 25 tokens a variant, the error
  // implementation's more for sources and backtraces. With a sink, each
  // implementation leaves the stream once it is done.
  const std::size_t per_variant = 24 + (has_source ? 12 : 0) + (has_backtrace ? 16 : 0);
  out.toks.reserve(256 + per_variant * input.variants.size());
  emit_error_impl(out, split, ty, error_bounds, generics, source_method, provide_method);
  flush(out, spans, sink);
#ifdef VARROW_FAULT_INJECTION
  // Test builds only: a fault after the sink has taken an implementation.
  if (pool.text_is(input.ident, "VarrowInjectLateFault")) VARROW_CHECK(!"injected late fault");
#endif
  display_impl(out);
  for (const Variant& v : input.variants) {
    if (const Field* from_field = v.from_field()) {
      flush(out, spans, sink);
      TokenStream constructor(pool);
      variant_path(constructor, v);
      from_impl(out, split, ty, constructor, *from_field, v.distinct_backtrace_field());
    }
  }
  return out;
}

}  // namespace varrow
