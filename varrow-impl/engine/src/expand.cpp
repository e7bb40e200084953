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

// The templates are constants of this file, each just above the code that
// fills it, and are built when the library loads: as function-local
// statics, each would compile to an initialisation guard with cleanup code
// of its own.
const Template kDerivedAttrs("#[allow(unused_qualifications)] #[automatically_derived]");

void derived_attrs(TokenStream& out) {
  kDerivedAttrs.emit(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The tokens of the model: a member, a formatting trait, a display attribute

void member_to_tokens(TokenStream& out, const Member& m) {
  if (m.is_named()) {
    out.ident(m.ident, m.span);
  } else {
    char digits[20];
    out.literal(Str(digits, static_cast<std::size_t>(put_decimal(digits, m.index) - digits)), m.span);
  }
}

void trait_to_tokens(Trait t, TokenStream& out) {
  static constexpr Str kNames[] = {
      "Debug", "Display", "Octal", "LowerHex", "UpperHex", "Pointer", "Binary", "LowerExp", "UpperExp"};
  out.puncts("::");
  out.fixed_ident("core");
  out.puncts("::");
  out.fixed_ident("fmt");
  out.puncts("::");
  out.fixed_ident(kNames[static_cast<std::size_t>(t)]);
}

// The name a renamed placeholder's argument becomes: `_0` for field 0, the
// name as written (`r#type` as `r_type`).
ArgName::ArgName(const Display& d, const FmtArg& a) : binding_(a.positional ? a.field : 0) {
  if (a.positional) {
    view_ = binding_.view();
    return;
  }
  view_ = d.value.substr(a.begin, a.end - a.begin);
  if (!view_.starts_with("r#")) return;
  raw_ = view_;
  raw_[1] = '_';
  view_ = raw_.view();
}

namespace {

// The format literal: the rewritten value with each renamed argument in
// place, as a new plain string literal at the literal's span; else the
// literal as written.
void format_literal(TokenStream& out, const Display& d) {
  if (!d.rewritten) {
    out.push(d.format);
    return;
  }
  const Str value = d.value;
  // Most literals hold no escape and rename no argument: they are written
  // as they came, a new token on their own text. The text is the value
  // between quotes only then: an escape, and a raw literal's `r`, make it
  // longer.
  bool as_written = d.format.w1 == value.size() + 2;
  for (const FmtArg& a : d.fmt_args) as_written = as_written && !a.positional && !value.substr(a.begin).starts_with("r#");
  if (as_written && lit_str_plain(value)) {
    Token t = d.format;
    t.flags = 0;
    out.push(t);
    return;
  }
  String text;
  text.reserve(value.size() + value.size() / 4 + 2);
  text += '"';
  std::size_t from = 0;
  for (const FmtArg& a : d.fmt_args) {
    append_lit_str_body(text, value.substr(from, a.begin - from));
    text.append(ArgName(d, a).view());  // an identifier: nothing to escape
    from = a.end;
  }
  append_lit_str_body(text, value.substr(from));
  text += '"';
  out.literal(text, d.format.span);
}

// Punctuation alone, as TokenStream::punct writes it.
Token punct_at(char c, Span span) { return Token{.ch = c, .span = span}; }

// The arguments after the literal: the user's, each shorthand's binding with
// its recorded span, then `, name = value` for each argument the derive
// passes, every token of it at the literal's span but for the value's own.
void format_args(TokenStream& out, const Display& d) {
  const std::size_t base = out.size();
  out.append(d.args);
  for (std::size_t i = 0; i < d.shorthand_spans.size(); ++i) {
    Token& t = out.toks[base + d.shorthands[i]];
    if (d.shorthand_spans[i] == t.span) continue;
    t.span = d.shorthand_spans[i];
    t.flags &= static_cast<std::uint8_t>(~Token::kVerbatim);
  }
  if (!d.rewritten) return;
  const Span span = d.format.span;
  bool trailing_comma = !d.args.empty() && d.args.toks.back().is_punct(',');
  // A name as written lies in the literal's own text, unless the literal
  // has escapes (its value is a copy then): the tokens share that text.
  const Str lit = out.text(d.format);
  auto word = [&](Str text, Span at) {
    if (text.data() < lit.data() || text.end() > lit.end()) return out.make(Kind::Ident, text, at);
    Token t = d.format;  // of the pool's tag, as an identifier would be
    t.kind = Kind::Ident;
    t.flags = 0;
    t.span = at;
    t.w0 += static_cast<std::uint32_t>(text.data() - lit.data());
    t.w1 = static_cast<std::uint32_t>(text.size());
    return t;
  };
  for (const FmtArg& a : d.fmt_args) {
    if (!a.passed) continue;
    const Token name = word(ArgName(d, a).view(), span);
    // The whole value shares one span, so the compiler shows it as one.
    Token value = a.positional ? name : word(d.value.substr(a.begin, a.end - a.begin), a.value_span);
    value.span = a.value_span;
    // `, name = value`, and `.as_display()` after a field shown as is.
    Token* t = out.toks.extend((trailing_comma ? 3 : 4) + (a.as_display ? 1 : 0));
    if (!trailing_comma) *t++ = punct_at(',', span);
    t[0] = name;
    t[1] = punct_at('=', span);
    t[2] = value;
    if (a.as_display) {
      t[3] = punct_at('.', a.value_span);
      out.fixed_ident("as_display", a.value_span);
      out.close(out.open(Delimiter::Parenthesis, a.value_span));
    }
    trailing_comma = false;
  }
}

}  // namespace

const Template kWrite("::core::write!(__formatter, #format #args)");
const Template kWriteStr("__formatter.write_str(#format)");

void display_to_tokens(TokenStream& out, const Display& d) {
  TemplateWriter w(d.needs_formatting ? kWrite : kWriteStr, out);
  w.to("format");
  format_literal(out, d);
  if (d.needs_formatting) {
    w.to("args");
    format_args(out, d);
  }
  w.end();
}

// ---------------------------------------------------------------------------
// The derive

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
  return generate(*valid, spans, sink);
}

const Template kFallbackErrorImpl("impl #impl_generics std::error::Error for #ty #ty_generics"
    " where #predicates for<'workaround> #ty #ty_generics: ::core::fmt::Debug, {}");
const Template kFallbackDisplayImpl("impl #impl_generics ::core::fmt::Display for #ty #ty_generics #where_clause {"
    "  fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
    "    ::core::unreachable!()"
    "  }"
    "}");

TokenStream fallback(const syntax::DeriveInput& item, const Error& error) {
  TokenStream out(*item.pool);
  error.to_compile_error(out);
  const syntax::Generics& g = item.generics;
  auto head = [&](TemplateWriter& w, bool generics) {
    if (generics) {
      w.to("impl_generics");
      g.impl_generics(out);
    }
    w.to("ty");
    out.push(*item.ident);
    w.to("ty_generics");
    g.ty_generics(out);
  };
  derived_attrs(out);
  TemplateWriter e(kFallbackErrorImpl, out);
  head(e, true);
  e.to("predicates");
  for (const TokenStream& p : g.where_clause.predicates) {
    out.append(p);
    out.punct(',');
  }
  head(e, false);
  e.end();
  derived_attrs(out);
  TemplateWriter d(kFallbackDisplayImpl, out);
  head(d, true);
  d.to("where_clause");
  g.where_clause.to_tokens(out);
  d.end();
  return out;
}

// ---------------------------------------------------------------------------
// Generation helpers

namespace {

// `_0` for a positional member, the identifier for a named one; the
// binding a pattern made by fields_pat gives the field.
void binding_of(TokenStream& out, const Field& f) {
  static constexpr Str kFirst[] = {"_0", "_1", "_2", "_3", "_4", "_5", "_6", "_7"};
  const Member& m = f.member;
  if (m.is_named() && f.syntax && f.syntax->ident) {
    // The name's own token, whose text the pool has: a new token at its
    // span, like the one ident() would make.
    Token t = *f.syntax->ident;
    t.flags &= static_cast<std::uint8_t>(~Token::kVerbatim);
    t.span = m.span;
    out.push(t);
  } else if (m.is_named()) {
    out.ident(m.ident, m.span);
  } else if (m.index < countof(kFirst)) {
    out.fixed_ident(kFirst[m.index], m.span);
  } else {
    out.ident(BindingName(m.index), m.span);
  }
}

}  // namespace

void fields_pat(TokenStream& out, const Vec<Field>& fields) {
  bool named = !fields.empty() && fields[0].member.is_named();
  std::size_t g = out.open(named || fields.empty() ? Delimiter::Brace : Delimiter::Parenthesis);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out.punct(',');
    binding_of(out, fields[i]);
  }
  out.close(g);
}

const Template kFromBacktraceSome(
    "#backtrace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),");
const Template kFromBacktraceFrom(
    "#backtrace: ::core::convert::From::from(std::backtrace::Backtrace::capture()),");
// One for each way the source goes in, so that `: source,` is one printed
// piece rather than three tokens.
const Template kFromInit("{ #from_member: source, #backtrace_init }");
const Template kFromInitSome("{ #from_member: ::core::option::Option::Some(source), #backtrace_init }");

void from_initializer(TokenStream& out, const Field& from_field, const Field* backtrace_field) {
  const TextPool& pool = *out.pool;
  TemplateWriter w(type_is_option(pool, *from_field.ty) ? kFromInitSome : kFromInit, out);
  w.to("from_member");
  member_to_tokens(out, from_field.member);
  w.to("backtrace_init");
  if (backtrace_field) {
    TemplateWriter b(type_is_option(pool, *backtrace_field->ty) ? kFromBacktraceSome : kFromBacktraceFrom, out);
    b.to("backtrace");
    member_to_tokens(out, backtrace_field->member);
    b.end();
  }
  w.end();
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
//
// One function per piece of output, each written once for both kinds of
// item: a struct is an item with one arm, reached through `self`; an enum
// has an arm per variant, reached through the bindings of a `match self`.

namespace {

// With a sink, a long match goes to it while it is written once it holds
// this many tokens, so that the arms of a large enum are never all held at
// once.
constexpr std::size_t kHeldTokens = 2048;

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

// What the pieces of one item's output share.
struct Gen {
  const Valid& item;
  TextPool& pool;
  SpanTable& spans;
  SplitGenerics split;
  TokenStream ty;
  // The provide method's parameter, for the templates that give their
  // tokens a span; the others write `request` as text.
  TokenStream request;
  TokenSink* sink;

  Gen(const Valid& v, SpanTable& s, TokenSink* to)
      : item(v), pool(*v.pool), spans(s), split(*v.pool, *v.generics), ty(*v.pool), request(*v.pool), sink(to) {
    ty.push(v.ident);
    request.ident("request");
  }
  // Tokens placed at a user's token still name the derive's own bindings
  // (`self`, the arm's `transparent`), which live at the call site.
  Span own(Span at) const { return spans.resolved_at(at, kCallSite); }
};

// `Type::Variant`, the path of an enum arm's pattern. One starts every arm
// of every method, so its four tokens are written at once.
void variant_path(TokenStream& out, const Gen& g, const Arm& a) {
  Token* const t = out.toks.extend(4);
  t[0] = g.item.ident;
  t[1] = t[2] = Token{};  // `::` at the call site
  t[1].ch = t[2].ch = ':';
  t[1].flags = Token::kJoint;
  t[3] = *a.ident;
}

const Template kReachSelf("self.");

// A field's value in an arm's code: `self.member` in a struct, the binding
// `binding` in an enum arm. `at` is the span of `self.` or of the binding.
void reach(TokenStream& out, const Gen& g, const Field& f, Str binding, Span at) {
  if (g.item.is_enum) {
    out.ident(binding, at);
    return;
  }
  kReachSelf.emit(out, {}, at);
  member_to_tokens(out, f.member);
}

const Template kErrorBound("std::error::Error");
const Template kStaticErrorBound("std::error::Error + 'static");

// A where clause: the item's own, and a bound on each field type that uses
// a type parameter, as the impl needs. The error impl's: a source must be
// an error, and so must a transparent field, which forwards source(); with
// type parameters, Self is Debug and Display. The display impl's: each
// field a format shows has the trait it is shown with; a transparent arm
// shows its field.
TokenStream impl_where_clause(const Gen& g, bool display) {
  InferredBounds bounds;
  TokenStream ty(g.pool), bound(g.pool);
  // The bound is the template `t`, or else the trait.
  auto insert = [&](const Field& f, bool unoptional, const Template* t, Trait trait) {
    if (!f.uses_type_param) return;
    ty.toks.clear();
    ty.append(unoptional ? unoptional_type(g.pool, *f.ty) : f.ty->tokens);
    bound.toks.clear();
    if (t) t->emit(bound);
    else trait_to_tokens(trait, bound);
    bounds.insert(ty, bound);
  };
  for (const Arm& a : g.item.arms) {
    if (!display) {
      if (a.transparent) insert(*a.transparent, false, &kErrorBound, Trait::Display);
      else if (a.source) insert(*a.source, true, &kStaticErrorBound, Trait::Display);
    } else if (a.display) {
      for (const FieldTrait& ft : a.display->field_traits) {
        VARROW_CHECK(ft.field < a.fields->size());
        insert((*a.fields)[ft.field], false, nullptr, ft.trait);
      }
    } else {
      VARROW_CHECK(a.transparent != nullptr);
      insert(*a.transparent, false, nullptr, Trait::Display);
    }
  }
  if (!display && g.item.generics->has_type_param()) {
    ty.toks.clear();
    ty.ident("Self");
    for (const Trait t : {Trait::Debug, Trait::Display}) {
      bound.toks.clear();
      trait_to_tokens(t, bound);
      bounds.insert(ty, bound);
    }
  }
  TokenStream out(g.pool);
  bounds.augment_where_clause(*g.item.generics).to_tokens(out);
  return out;
}

// The arms of `match self { ... }` in an enum, or the one arm's body alone
// in a struct, in a method body.
using ArmWriter = void (*)(TokenStream& out, const Gen& g, const Arm& a);

// Every arm of an enum, in a match being written. With a sink, a long match
// goes to it while it is written.
void each_arm(TokenStream& out, const Gen& g, ArmWriter arm) {
  for (const Arm& a : g.item.arms) {
    arm(out, g, a);
    if (g.sink && out.size() > kHeldTokens) g.sink->take_open(out, g.spans);
  }
}

const Template kArmsOf("#[allow(deprecated)] match self { #arms }");

void arms_of(TokenStream& out, const Gen& g, ArmWriter arm) {
  if (!g.item.is_enum) {
    arm(out, g, g.item.arms[0]);
    return;
  }
  TemplateWriter w(kArmsOf, out);
  w.to("arms");
  each_arm(out, g, arm);
  w.end();
}

const Template kSourceArmPat("#path { #member: transparent } =>");
const Template kSourceArmCall("std::error::Error::source(#value.as_dyn_error())");
const Template kSourceArmAsRef(".as_ref()?");
const Template kSourceArmDyn(".as_dyn_error()");
const Template kSourceArmSome("::core::option::Option::Some(#dyn_error)");
const Template kSourceMatchArm("#path { #source: source, .. } => ::core::option::Option::Some(#dyn_error),");
const Template kSourceArmNone("#path {..} => ::core::option::Option::None,");

// source(): the source of one arm.
void source_arm(TokenStream& out, const Gen& g, const Arm& a) {
  if (a.transparent) {
    const Span at = g.own(a.transparent_span);
    if (g.item.is_enum) {
      TemplateWriter w(kSourceArmPat, out);
      w.to("path");
      variant_path(out, g, a);
      w.to("member");
      member_to_tokens(out, a.transparent->member);
      w.end();
    }
    TemplateWriter w(kSourceArmCall, out, at);
    w.to("value");
    reach(out, g, *a.transparent, "transparent", at);
    w.end();
    if (g.item.is_enum) out.punct(',');
    return;
  }
  if (a.source) {
    TemplateWriter w(g.item.is_enum ? kSourceMatchArm : kSourceArmSome, out);
    if (g.item.is_enum) {
      w.to("path");
      variant_path(out, g, a);
      w.to("source");
      member_to_tokens(out, a.source->member);
    }
    w.to("dyn_error");
    reach(out, g, *a.source, "source", g.item.is_enum ? kCallSite : g.own(source_span(*a.source)));
    if (type_is_option(g.pool, *a.source->ty)) kSourceArmAsRef.emit(out, {}, g.own(member_span(a.source->member)));
    kSourceArmDyn.emit(out, {}, g.own(source_span(*a.source)));
    w.end();
    return;
  }
  TemplateWriter w(kSourceArmNone, out);
  w.to("path");
  variant_path(out, g, a);
  w.end();
}

const Template kSourceMethod("fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {"
    "  use varrow::__private::AsDynError as _;"
    "  #body"
    "}");

void source_method(TokenStream& out, const Gen& g) {
  if (!g.item.has_source) return;
  TemplateWriter w(kSourceMethod, out);
  w.to("body");
  arms_of(out, g, source_arm);
  w.end();
}

const Template kForwardRequestUse("use varrow::__private::AsDynError as _;");
const Template kForwardRequestOpt(
    "if let ::core::option::Option::Some(source) = #source { source.as_dyn_error().provide(#request); }");
const Template kForwardRequestPlain("#source.as_dyn_error().provide(#request);");
// `&self.field` where a struct lends a field.
const Template kRef("&");

// provide(): the request goes to the source first, through the source's
// own provide, then the arm's backtrace is offered. Every created token of
// the forwarding carries `span`.
void forward_request(TokenStream& out, const Gen& g, const Field& source, Span span) {
  kForwardRequestUse.emit(out);
  const bool option = type_is_option(g.pool, *source.ty);
  TemplateWriter w(option ? kForwardRequestOpt : kForwardRequestPlain, out, span);
  w.to("source");
  if (!g.item.is_enum && option) kRef.emit(out, {}, span);
  reach(out, g, source, "source", g.item.is_enum ? kCallSite : span);
  w.to("request");
  out.append(g.request);
  w.end();
}

// `request` is the provide method's parameter (Gen::request), written here
// as text: these templates give their tokens the call site, as it has.
const Template kOfferBacktraceOpt("if let ::core::option::Option::Some(backtrace) = #backtrace {"
    "  request.provide_ref::<std::backtrace::Backtrace>(backtrace);"
    "}");
const Template kOfferBacktracePlain("request.provide_ref::<std::backtrace::Backtrace>(#backtrace);");

void offer_backtrace(TokenStream& out, const Gen& g, const Field& backtrace) {
  const bool option = type_is_option(g.pool, *backtrace.ty);
  TemplateWriter w(option ? kOfferBacktraceOpt : kOfferBacktracePlain, out);
  w.to("backtrace");
  if (!g.item.is_enum) kRef.emit(out);
  reach(out, g, backtrace, "backtrace", kCallSite);
  w.end();
}

const Template kProvideArmSame("#path { #backtrace: source, .. } => { #body }");
const Template kProvideArmForward("#path { #backtrace: backtrace, #source: source, .. } => { #body }");
const Template kProvideArmOffer("#path { #backtrace: backtrace, .. } => { #body }");
const Template kProvideArmNone("#path {..} => {}");

void provide_arm(TokenStream& out, const Gen& g, const Arm& a) {
  const Field* bt = a.backtrace;
  const Field* src = a.source;
  // One field that is both the source and the backtrace is only forwarded
  // to. A struct asks its source whenever it has one; an enum arm, unless
  // its backtrace is another field marked #[backtrace].
  const bool same = bt && src && same_member(bt->member, src->member);
  const bool forward = bt && src && (!g.item.is_enum || same || !bt->attrs.backtrace);
  const bool offer = bt && !same;
  if (!g.item.is_enum) {
    if (forward) forward_request(out, g, *src, g.own(member_span(src->member)));
    if (offer) offer_backtrace(out, g, *bt);
    return;
  }
  const Template& t = same ? kProvideArmSame : forward ? kProvideArmForward : bt ? kProvideArmOffer : kProvideArmNone;
  TemplateWriter w(t, out);
  w.to("path");
  variant_path(out, g, a);
  if (bt) {
    w.to("backtrace");
    member_to_tokens(out, bt->member);
    if (forward && !same) {
      w.to("source");
      member_to_tokens(out, src->member);
    }
    w.to("body");
    if (forward) forward_request(out, g, *src, g.own(member_span(src->member)));
    if (offer) offer_backtrace(out, g, *bt);
  }
  w.end();
}

// The parameter is Gen::request, at the call site.
const Template kProvideMethod("varrow::__private::provide_method! {"
    "  fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) { #body }"
    "}");

// The provide method goes through the support library, which keeps it only
// where the compiler offers `std::error::Request`, so that an error with a
// backtrace field compiles on a stable compiler too.
void provide_method(TokenStream& out, const Gen& g) {
  if (!g.item.has_backtrace) return;
  TemplateWriter w(kProvideMethod, out);
  w.to("body");
  arms_of(out, g, provide_arm);
  w.end();
}

// An impl's head, `impl #impl_generics ... for #ty #ty_generics
// #where_clause`, has holes for the generics only in the templates for an
// item that has some (`generic`), so that most items fill one hole, `ty`.
bool is_generic(const Gen& g, const TokenStream& where_clause) {
  return !g.split.impl_generics.empty() || !g.split.ty_generics.empty() || !where_clause.empty();
}

// Writes the holes of an impl's head up to its body.
void impl_head(TemplateWriter& w, TokenStream& out, const Gen& g, const TokenStream& where_clause, bool generic) {
  if (generic) {
    w.to("impl_generics");
    out.append(g.split.impl_generics);
  }
  w.to("ty");
  out.append(g.ty);
  if (generic) {
    w.to("ty_generics");
    out.append(g.split.ty_generics);
    w.to("where_clause");
    out.append(where_clause);
  }
}

// Without and with the generics' holes (is_generic).
const Template kErrorImpl("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl std::error::Error for #ty { #source_method #provide_method }");
const Template kErrorImplGeneric("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl #impl_generics std::error::Error for #ty #ty_generics #where_clause { #source_method #provide_method }");

void error_impl(TokenStream& out, const Gen& g) {
  const TokenStream where_clause = impl_where_clause(g, false);
  const bool generic = is_generic(g, where_clause);
  TemplateWriter w(generic ? kErrorImplGeneric : kErrorImpl, out);
  impl_head(w, out, g, where_clause, generic);
  w.to("source_method");
  source_method(out, g);
  w.to("provide_method");
  provide_method(out, g);
  w.end();
}

const Template kDisplayArmStruct("::core::fmt::Display::fmt(&self.#only_field, __formatter)");
const Template kDisplayArmEnum("::core::fmt::Display::fmt(#only_field, __formatter)");
const Template kUseAsDisplay("use varrow::__private::AsDisplay as _;");
const Template kDisplayArm("#use_as_display #[allow(unused_variables, deprecated)] let Self #pat = self; #display");
const Template kDisplayMatchArm("#path #pat => #display,");

// fmt(): what one arm writes.
void display_arm(TokenStream& out, const Gen& g, const Arm& a) {
  // A transparent arm shows its one field: `&self.0` in a struct, the
  // pattern's binding in an enum arm.
  auto display = [&]() {
    if (a.display) {
      display_to_tokens(out, *a.display);
      return;
    }
    TemplateWriter w(g.item.is_enum ? kDisplayArmEnum : kDisplayArmStruct, out);
    w.to("only_field");
    if (g.item.is_enum) binding_of(out, *a.transparent);
    else member_to_tokens(out, a.transparent->member);
    w.end();
  };
  if (!g.item.is_enum) {
    if (!a.display) {
      display();
      return;
    }
    TemplateWriter w(kDisplayArm, out);
    w.to("use_as_display");
    if (a.display->uses_as_display) kUseAsDisplay.emit(out);
    w.to("pat");
    fields_pat(out, *a.fields);
    w.to("display");
    display();
    w.end();
    return;
  }
  TemplateWriter w(kDisplayMatchArm, out);
  w.to("path");
  variant_path(out, g, a);
  w.to("pat");
  fields_pat(out, *a.fields);
  w.to("display");
  display();
  w.end();
}

// Without and with the generics' holes (is_generic).
const Template kDisplayImplHead("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl ::core::fmt::Display for #ty { #body }");
const Template kDisplayImplHeadGeneric("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl #impl_generics ::core::fmt::Display for #ty #ty_generics #where_clause { #body }");
const Template kDisplayImplStructFmt("#[allow(clippy::used_underscore_binding)]"
    " fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { #body }");
// Without and with `use varrow::__private::AsDisplay as _;` (which an enum
// without variants never needs), and for an enum without variants, whose
// match dereferences `self`: whole, so that what comes before the arms is
// one printed piece.
const Template kDisplayImplEnumFmt("fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
    "  #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
    "  match self { #arms }"
    "}");
const Template kDisplayImplEnumFmtAsDisplay(
    "fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
    "  use varrow::__private::AsDisplay as _;"
    "  #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
    "  match self { #arms }"
    "}");
const Template kDisplayImplEmptyEnumFmt(
    "fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
    "  #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]"
    "  match *self {}"
    "}");

void display_impl(TokenStream& out, const Gen& g) {
  if (!g.item.has_display) return;
  const TokenStream where_clause = impl_where_clause(g, true);
  const bool generic = is_generic(g, where_clause);
  TemplateWriter w(generic ? kDisplayImplHeadGeneric : kDisplayImplHead, out);
  impl_head(w, out, g, where_clause, generic);
  w.to("body");
  if (!g.item.is_enum) {
    TemplateWriter f(kDisplayImplStructFmt, out);
    f.to("body");
    display_arm(out, g, g.item.arms[0]);
    f.end();
  } else {
    const bool empty = g.item.arms.empty();
    VARROW_CHECK(!empty || !g.item.uses_as_display);
    TemplateWriter f(empty                     ? kDisplayImplEmptyEnumFmt
                     : g.item.uses_as_display ? kDisplayImplEnumFmtAsDisplay
                                              : kDisplayImplEnumFmt,
                     out);
    if (!empty) {
      f.to("arms");
      each_arm(out, g, display_arm);
    }
    f.end();
  }
  w.end();
}

// Without and with the generics' holes (is_generic).
const Template kFromImpl("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl ::core::convert::From<#from> for #ty {"
    "  #[allow(deprecated)]"
    "  fn from(source: #from) -> Self { #constructor #from_body }"
    "}");
const Template kFromImplGeneric("#[allow(unused_qualifications)] #[automatically_derived]"
    " impl #impl_generics ::core::convert::From<#from> for #ty #ty_generics #where_clause {"
    "  #[allow(deprecated)]"
    "  fn from(source: #from) -> Self { #constructor #from_body }"
    "}");

// From<source type>: builds the struct or the variant from its source.
void from_impl(TokenStream& out, const Gen& g, const Arm& a) {
  const TokenRange from = unoptional_type(g.pool, *a.from->ty);
  const bool generic = is_generic(g, g.split.where_clause);
  TemplateWriter w(generic ? kFromImplGeneric : kFromImpl, out);
  if (generic) {
    w.to("impl_generics");
    out.append(g.split.impl_generics);
  }
  w.to("from");
  out.append(from);
  w.to("ty");
  out.append(g.ty);
  if (generic) {
    w.to("ty_generics");
    out.append(g.split.ty_generics);
    w.to("where_clause");
    out.append(g.split.where_clause);
  }
  w.to("from");
  out.append(from);
  w.to("constructor");
  if (g.item.is_enum) variant_path(out, g, a);
  else out.append(g.ty);
  w.to("from_body");
  from_initializer(out, *a.from, a.from_backtrace);
  w.end();
}

}  // namespace

// The where clauses come first in the output, ahead of the arms and bodies
// that need them, so each piece's bounds are collected before it is
// written; the arms are then written in place.
TokenStream generate(const Valid& item, SpanTable& spans, TokenSink* sink) {
  Gen g(item, spans, sink);
  TokenStream out(g.pool);
  // The sink encodes as it takes, and knows printed runs.
  out.printed_runs = sink != nullptr;
  // Room for what one implementation usually needs, so the stream grows
  // rarely: its arms take about 25 tokens a variant, the error
  // implementation's more for sources and backtraces. With a sink, each
  // implementation leaves the stream once it is done, and a long one
  // before (kHeldTokens).
  const std::size_t per_arm = 24 + (item.has_source ? 12 : 0) + (item.has_backtrace ? 16 : 0);
  const std::size_t room = 256 + per_arm * item.arms.size();
  out.toks.reserve(sink && room > kHeldTokens + 256 ? kHeldTokens + 256 : room);
  error_impl(out, g);
  flush(out, spans, sink);
#ifdef VARROW_FAULT_INJECTION
  // Test builds only: a fault after the sink has taken an implementation.
  if (g.pool.text_is(item.ident, "VarrowInjectLateFault")) VARROW_CHECK(!"injected late fault");
#endif
  display_impl(out, g);
  for (const Arm& a : item.arms) {
    if (!a.from) continue;
    flush(out, spans, sink);
    from_impl(out, g, a);
  }
  return out;
}

}  // namespace varrow
