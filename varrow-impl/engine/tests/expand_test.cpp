#include "expand.hpp"

#include <gtest/gtest.h>

#include "abi.hpp"
#include "test_util.hpp"
#include "varrow/abi.h"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

constexpr std::string_view kAttrs = "#[allow(unused_qualifications)] #[automatically_derived]";

std::string fallback_for(std::string_view header_generics, std::string_view ty, std::string_view error_where,
                         std::string_view display_where) {
  std::string out(kAttrs);
  out += " impl" + std::string(header_generics) + " std::error::Error for " + std::string(ty) + " where " +
         std::string(error_where) + " for<'workaround> " + std::string(ty) + ": ::core::fmt::Debug, {} ";
  out += std::string(kAttrs) + " impl" + std::string(header_generics) + " ::core::fmt::Display for " +
         std::string(ty) + " " + std::string(display_where) +
         " { fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { "
         "::core::unreachable!() } }";
  return out;
}

TEST(Expand, FallbackFollowsTheOneError) {
  struct Case {
    std::string_view item, message, expected_impls;
  };
  const std::string unit = fallback_for("", "E", "", "");
  const std::string generic = fallback_for("<T: Clone>", "E<T>", "", "");
  const std::string where = fallback_for("<T>", "E<T>", "T: Copy,", "where T: Copy");
  const std::string union_ = fallback_for("<'a>", "U<'a>", "", "");
  const Case kCases[] = {
      {"#[error] struct E;", "expected attribute arguments in parentheses: #[error(...)]", unit},
      {"enum E<T: Clone> { #[source = 1] A }", "unexpected token in attribute", generic},
      {"struct E<T> where T: Copy { #[from] #[from] a: T }", "duplicate #[from] attribute", where},
      {"union U<'a> { a: &'a u8 }", "union as errors are not supported", union_},
  };
  for (const Case& c : kCases) {
    Source src(c.item);
    Outcome o = run_derive(src.tokens());
    ASSERT_TRUE(o.parsed) << c.item;
    ASSERT_TRUE(o.error) << c.item;
    EXPECT_EQ(o.error->message, c.message);
    std::string expected = canon("::core::compile_error! { \"" + std::string(c.message) + "\" } ") + " " +
                           canon(c.expected_impls);
    EXPECT_EQ(loose(o.tokens), expected) << c.item;
  }
}

TEST(Expand, UnparsableItemGetsTheErrorAlone) {
  Source src("fn main() {}");
  Outcome o = run_derive(src.tokens());
  EXPECT_FALSE(o.parsed);
  EXPECT_EQ(loose(o.tokens), canon("::core::compile_error! { \"expected one of: `struct`, `enum`, `union`\" }"));
}

TEST(Expand, InternalFaultsBecomeOneErrorAndTheFallback) {
  struct Case {
    std::string_view item, message_start;
  };
  constexpr Case kCases[] = {
      {"struct VarrowInjectFault;", "varrow internal error: expand.cpp:"},
      {"enum VarrowInjectOutOfMemory { A }", "varrow internal error: out of memory"},
  };
  for (const Case& c : kCases) {
    Source src(c.item);
    Outcome o = run_derive(src.tokens());
    ASSERT_TRUE(o.error) << c.item;
    EXPECT_TRUE(o.error->message.view().starts_with(c.message_start)) << o.error->message;
    EXPECT_EQ(src.text_of(*o.error), c.item);
    std::string printed = loose(o.tokens);
    EXPECT_EQ(printed.rfind("compile_error", 0) == std::string::npos, true);
    EXPECT_NE(printed.find("unreachable"), std::string::npos) << printed;
  }
  // Through the C entry the same item gives tokens, not a failure status.
  Source src("struct VarrowInjectFault;");
  auto in = encode_input(src.tokens());
  varrow_buf out{nullptr, 0};
  EXPECT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK);
  varrow_free(out);
}

TEST(Expand, ValidItemsHaveNoCompileError) {
  for (std::string_view text : {"struct E;", "#[error(\"x {0}\")] struct E(u8);", "enum E { #[error(\"a\")] A }"}) {
    Source src(text);
    Outcome o = run_derive(src.tokens());
    EXPECT_TRUE(o.parsed);
    EXPECT_FALSE(o.error) << text;
    EXPECT_EQ(loose(o.tokens).find("compile_error"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace varrow

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

#define H "#[allow(unused_qualifications)] #[automatically_derived] "
#define FMT "fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result"
#define SRC "fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> { use varrow::__private::AsDynError as _; "
#define PROVIDE "varrow::__private::provide_method! { fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) { "
#define SELF_BOUNDS "Self: ::core::fmt::Debug + ::core::fmt::Display"

struct Expansion {
  std::string_view item, expected;
};

// Structs. The display attributes here use no field shorthand, which is
// covered with the format-string tests.
constexpr Expansion kStructs[] = {
    {"struct S;", H "impl std::error::Error for S {}"},
    {"struct E { #[source] inner: io::Error }",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.inner.as_dyn_error()) } }"},
    {"struct E { source: Option<io::Error> }",
     H "impl std::error::Error for E { " SRC
       "::core::option::Option::Some(self.source.as_ref()?.as_dyn_error()) } }"},
    {"struct E(#[from] io::Error);",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.0.as_dyn_error()) } } " H
       "impl ::core::convert::From<io::Error> for E { #[allow(deprecated)] fn from(source: io::Error) -> Self "
       "{ E { 0: source, } } }"},
    {"#[error(transparent)] struct E(#[from] Inner);",
     H "impl std::error::Error for E { " SRC "std::error::Error::source(self.0.as_dyn_error()) } } " H
       "impl ::core::fmt::Display for E { #[allow(clippy::used_underscore_binding)] " FMT
       " { ::core::fmt::Display::fmt(&self.0, __formatter) } } " H
       "impl ::core::convert::From<Inner> for E { #[allow(deprecated)] fn from(source: Inner) -> Self "
       "{ E { 0: source, } } }"},
    {"#[error(transparent)] struct E<T>(T);",
     H "impl<T> std::error::Error for E<T> where T: std::error::Error, " SELF_BOUNDS " { " SRC
       "std::error::Error::source(self.0.as_dyn_error()) } } " H
       "impl<T> ::core::fmt::Display for E<T> where T: ::core::fmt::Display { "
       "#[allow(clippy::used_underscore_binding)] " FMT " { ::core::fmt::Display::fmt(&self.0, __formatter) } }"},
    {"struct E<T> { #[source] inner: T }",
     H "impl<T> std::error::Error for E<T> where T: std::error::Error + 'static, " SELF_BOUNDS " { " SRC
       "::core::option::Option::Some(self.inner.as_dyn_error()) } }"},
    {"struct E<T> where T: Clone { #[source] inner: Option<T> }",
     H "impl<T> std::error::Error for E<T> where T: Clone, T: std::error::Error + 'static, " SELF_BOUNDS " { " SRC
       "::core::option::Option::Some(self.inner.as_ref()?.as_dyn_error()) } }"},
    {"#[error(\"{a} and {b:?}\")] struct E<T> { a: T, b: T }",
     H "impl<T> std::error::Error for E<T> where " SELF_BOUNDS " {} " H
       "impl<T> ::core::fmt::Display for E<T> where T: ::core::fmt::Display + ::core::fmt::Debug { "
       "#[allow(clippy::used_underscore_binding)] " FMT " { use varrow::__private::AsDisplay as _; "
       "#[allow(unused_variables, deprecated)] let Self { a, b } = self; "
       "::core::write!(__formatter, \"{a} and {b:?}\", a = a.as_display(), b = b) } }"},
    {"struct E<'a, const N: usize>(&'a [u8; N]);", H "impl<'a, const N: usize> std::error::Error for E<'a, N> {}"},
    {"struct E<T>(T);", H "impl<T> std::error::Error for E<T> where " SELF_BOUNDS " {}"},
    {"struct E { #[source] inner: Inner, backtrace: Backtrace }",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.inner.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; self.inner.varrow_provide(request); "
       "request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace); } } }"},
    {"struct E { #[backtrace] source: Inner }",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.source.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; self.source.varrow_provide(request); } } }"},
    {"struct E { #[backtrace] trace: Option<Backtrace> }",
     H "impl std::error::Error for E { " PROVIDE
       "if let ::core::option::Option::Some(backtrace) = &self.trace { "
       "request.provide_ref::<std::backtrace::Backtrace>(backtrace); } } } }"},
    {"struct E { #[source] inner: Option<Inner>, backtrace: Backtrace }",
     H "impl std::error::Error for E { " SRC
       "::core::option::Option::Some(self.inner.as_ref()?.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; "
       "if let ::core::option::Option::Some(source) = &self.inner { source.varrow_provide(request); } "
       "request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace); } } }"},
    {"#[error(\"oops\")] struct E;",
     H "impl std::error::Error for E {} " H "impl ::core::fmt::Display for E { "
       "#[allow(clippy::used_underscore_binding)] " FMT
       " { #[allow(unused_variables, deprecated)] let Self {} = self; __formatter.write_str(\"oops\") } }"},
    {"#[error(\"{}-{}\", .0, .code)] struct E(u8, #[source] Inner);",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.1.as_dyn_error()) } } " H
       "impl ::core::fmt::Display for E { #[allow(clippy::used_underscore_binding)] " FMT
       " { #[allow(unused_variables, deprecated)] let Self(_0, _1) = self; "
       "::core::write!(__formatter, \"{}-{}\", _0, code) } }"},
    {"#[error(\"x\")] struct E { #[from] source: io::Error, backtrace: Backtrace }",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.source.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; self.source.varrow_provide(request); "
       "request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace); } } } " H
       "impl ::core::fmt::Display for E { #[allow(clippy::used_underscore_binding)] " FMT
       " { #[allow(unused_variables, deprecated)] let Self { source, backtrace } = self; "
       "__formatter.write_str(\"x\") } } " H
       "impl ::core::convert::From<io::Error> for E { #[allow(deprecated)] fn from(source: io::Error) -> Self "
       "{ E { source: source, backtrace: ::core::convert::From::from(std::backtrace::Backtrace::capture()), } } }"},
    {"struct E { #[from] source: Option<io::Error>, #[backtrace] trace: Option<Backtrace> }",
     H "impl std::error::Error for E { " SRC
       "::core::option::Option::Some(self.source.as_ref()?.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; "
       "if let ::core::option::Option::Some(source) = &self.source { source.varrow_provide(request); } "
       "if let ::core::option::Option::Some(backtrace) = &self.trace { "
       "request.provide_ref::<std::backtrace::Backtrace>(backtrace); } } } } " H
       "impl ::core::convert::From<io::Error> for E { #[allow(deprecated)] fn from(source: io::Error) -> Self "
       "{ E { source: ::core::option::Option::Some(source), "
       "trace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()), } } }"},
    {"struct E { #[from] source: Backtrace }",
     H "impl std::error::Error for E { " SRC "::core::option::Option::Some(self.source.as_dyn_error()) } " PROVIDE
       "use varrow::__private::VarrowProvide as _; self.source.varrow_provide(request); } } } " H
       "impl ::core::convert::From<Backtrace> for E { #[allow(deprecated)] fn from(source: Backtrace) -> Self "
       "{ E { source: source, } } }"},
    {"struct E<T> where T: Clone { #[from] source: T }",
     H "impl<T> std::error::Error for E<T> where T: Clone, T: std::error::Error + 'static, " SELF_BOUNDS " { " SRC
       "::core::option::Option::Some(self.source.as_dyn_error()) } } " H
       "impl<T> ::core::convert::From<T> for E<T> where T: Clone { #[allow(deprecated)] fn from(source: T) -> Self "
       "{ E { source: source, } } }"},
};

// Enums.
constexpr Expansion kEnums[] = {
    {"enum E<T> { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B { #[source] inner: T, backtrace: Backtrace },"
     " #[error(\"c\")] C }",
     H "impl<T> std::error::Error for E<T> where T: std::error::Error + 'static, " SELF_BOUNDS " { " SRC
       "#[allow(deprecated)] match self { "
       "E::A { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()), "
       "E::B { inner: source, .. } => ::core::option::Option::Some(source.as_dyn_error()), "
       "E::C {..} => ::core::option::Option::None, } } " PROVIDE
       "#[allow(deprecated)] match self { E::A {..} => {} "
       "E::B { backtrace: backtrace, inner: source, .. } => { use varrow::__private::VarrowProvide as _; "
       "source.varrow_provide(request); request.provide_ref::<std::backtrace::Backtrace>(backtrace); } "
       "E::C {..} => {} } } } } " H
       "impl<T> ::core::fmt::Display for E<T> { " FMT
       " { #[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match self { "
       "E::A(_0) => __formatter.write_str(\"a\"), E::B { inner, backtrace } => __formatter.write_str(\"b\"), "
       "E::C {} => __formatter.write_str(\"c\"), } } } " H
       "impl<T> ::core::convert::From<io::Error> for E<T> { #[allow(deprecated)] fn from(source: io::Error) -> Self "
       "{ E::A { 0: source, } } }"},
    {"enum E {}",
     H "impl std::error::Error for E {} " H "impl ::core::fmt::Display for E { " FMT
       " { #[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match *self {} } }"},
    {"enum E { A, B(u8) }", H "impl std::error::Error for E {}"},
    {"enum E { #[error(transparent)] Other(io::Error), #[error(transparent)] Named { inner: Inner } }",
     H "impl std::error::Error for E { " SRC "#[allow(deprecated)] match self { "
       "E::Other { 0: transparent } => std::error::Error::source(transparent.as_dyn_error()), "
       "E::Named { inner: transparent } => std::error::Error::source(transparent.as_dyn_error()), } } } " H
       "impl ::core::fmt::Display for E { " FMT
       " { #[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match self { "
       "E::Other(_0) => ::core::fmt::Display::fmt(_0, __formatter), "
       "E::Named { inner } => ::core::fmt::Display::fmt(inner, __formatter), } } }"},
    {"#[error(transparent)] enum E<T> { Wrapped(T), Io(Option<io::Error>) }",
     H "impl<T> std::error::Error for E<T> where T: std::error::Error, " SELF_BOUNDS " { " SRC
       "#[allow(deprecated)] match self { "
       "E::Wrapped { 0: transparent } => std::error::Error::source(transparent.as_dyn_error()), "
       "E::Io { 0: transparent } => std::error::Error::source(transparent.as_dyn_error()), } } } " H
       "impl<T> ::core::fmt::Display for E<T> where T: ::core::fmt::Display { " FMT
       " { #[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match self { "
       "E::Wrapped(_0) => ::core::fmt::Display::fmt(_0, __formatter), "
       "E::Io(_0) => ::core::fmt::Display::fmt(_0, __formatter), } } }"},
    {"enum E { Io(#[source] Option<io::Error>), Other }",
     H "impl std::error::Error for E { " SRC "#[allow(deprecated)] match self { "
       "E::Io { 0: source, .. } => ::core::option::Option::Some(source.as_ref()?.as_dyn_error()), "
       "E::Other {..} => ::core::option::Option::None, } } }"},
    {"enum E { A { #[source] inner: Inner, #[backtrace] backtrace: Backtrace },"
     " B { #[from] #[backtrace] source: Inner }, C { #[backtrace] trace: Option<Backtrace> },"
     " D(#[source] my::Backtrace) }",
     H "impl std::error::Error for E { " SRC "#[allow(deprecated)] match self { "
       "E::A { inner: source, .. } => ::core::option::Option::Some(source.as_dyn_error()), "
       "E::B { source: source, .. } => ::core::option::Option::Some(source.as_dyn_error()), "
       "E::C {..} => ::core::option::Option::None, "
       "E::D { 0: source, .. } => ::core::option::Option::Some(source.as_dyn_error()), } } " PROVIDE
       "#[allow(deprecated)] match self { "
       "E::A { backtrace: backtrace, .. } => { request.provide_ref::<std::backtrace::Backtrace>(backtrace); } "
       "E::B { source: source, .. } => { use varrow::__private::VarrowProvide as _; "
       "source.varrow_provide(request); } "
       "E::C { trace: backtrace, .. } => { if let ::core::option::Option::Some(backtrace) = backtrace { "
       "request.provide_ref::<std::backtrace::Backtrace>(backtrace); } } "
       "E::D { 0: source, .. } => { use varrow::__private::VarrowProvide as _; "
       "source.varrow_provide(request); } } } } } " H
       "impl ::core::convert::From<Inner> for E { #[allow(deprecated)] fn from(source: Inner) -> Self "
       "{ E::B { source: source, } } }"},
    {"#[error(\"v{0}\")] enum E<T> { A(T), #[error(\"{0:?} {0}\")] B(T), C(u8) }",
     H "impl<T> std::error::Error for E<T> where " SELF_BOUNDS " {} " H
       "impl<T> ::core::fmt::Display for E<T> where T: ::core::fmt::Display + ::core::fmt::Debug { " FMT
       " { use varrow::__private::AsDisplay as _; "
       "#[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match self { "
       "E::A(_0) => ::core::write!(__formatter, \"v{_0}\", _0 = _0.as_display()), "
       "E::B(_0) => ::core::write!(__formatter, \"{_0:?} {_0}\", _0 = _0), "
       "E::C(_0) => ::core::write!(__formatter, \"v{_0}\", _0 = _0.as_display()), } } }"},
    {"enum E<'a> { #[error(\"x\")] A(&'a str) }",
     H "impl<'a> std::error::Error for E<'a> {} " H "impl<'a> ::core::fmt::Display for E<'a> { " FMT
       " { #[allow(unused_variables, deprecated, clippy::used_underscore_binding)] match self { "
       "E::A(_0) => __formatter.write_str(\"x\"), } } }"},
};

TEST(Expand, Structs) {
  for (const Expansion& c : kStructs) {
    Source src(c.item);
    Outcome o = run_derive(src.tokens());
    ASSERT_FALSE(o.error) << c.item << ": " << o.error->message;
    EXPECT_EQ(loose(o.tokens), canon(c.expected)) << c.item;
  }
}

TEST(Expand, Enums) {
  for (const Expansion& c : kEnums) {
    Source src(c.item);
    Outcome o = run_derive(src.tokens());
    ASSERT_FALSE(o.error) << c.item << ": " << o.error->message;
    EXPECT_EQ(loose(o.tokens), canon(c.expected)) << c.item;
  }
}

// The tokens of `out` that print as `text`, in order, with what they cover.
// Tokens placed at a user's token resolve names at the call site.
std::vector<std::string> spans_of(const Source& src, const Outcome& out, std::string_view text) {
  std::vector<std::string> found;
  for (const Token& t : out.tokens.toks)
    if ((t.is_ident() && out.tokens.text(t) == text) || (t.kind == Kind::Punct && text.size() == 1 && t.ch == text[0])) {
      found.push_back(src.text_of(out.spans.location(t.span)));
      if (is_made(t.span)) {
        EXPECT_EQ(out.spans.pairs()[t.span.id & ~kMadeSpan].resolved, kCallSite) << text;
      }
    }
  return found;
}

TEST(Expand, SourceRelatedTokensCarryTheUsersSpans) {
  Source attr("struct E { #[source] inner: Option<io::Error> }");
  Outcome o = run_derive(attr.tokens());
  // `self` and `as_dyn_error` at the word `source`; `as_ref` at the member.
  EXPECT_EQ(spans_of(attr, o, "as_dyn_error"), std::vector<std::string>{"source"});
  EXPECT_EQ(spans_of(attr, o, "as_ref"), std::vector<std::string>{"inner"});
  EXPECT_EQ(spans_of(attr, o, "?"), std::vector<std::string>{"inner"});
  std::vector<std::string> selfs = spans_of(attr, o, "self");
  ASSERT_FALSE(selfs.empty());
  EXPECT_EQ(selfs.back(), "source");

  Source named("struct E { source: io::Error }");
  Outcome n = run_derive(named.tokens());
  EXPECT_EQ(spans_of(named, n, "as_dyn_error"), std::vector<std::string>{"source"});

  Source tr("#[error(transparent)] struct E(Inner);");
  Outcome t = run_derive(tr.tokens());
  EXPECT_EQ(spans_of(tr, t, "as_dyn_error"), std::vector<std::string>{"transparent"});
  // `fn source` is the method's own name; the call inside is the user's.
  EXPECT_EQ(spans_of(tr, t, "source"), (std::vector<std::string>{"<call site>", "transparent"}));

  Source en("enum E { #[error(transparent)] A(Inner), B(#[from] Inner2), C { #[source] inner: Option<X>, backtrace: Backtrace } }");
  Outcome e = run_derive(en.tokens());
  EXPECT_EQ(spans_of(en, e, "as_dyn_error"), (std::vector<std::string>{"transparent", "from", "source"}));
  EXPECT_EQ(spans_of(en, e, "varrow_provide"), std::vector<std::string>{"inner"});
}

}  // namespace
}  // namespace varrow

namespace varrow {
namespace {

// Very large and very deep items: a clean expansion or a clean error, never
// a crash. (Their cost is measured by the benchmarks, not here.)
TEST(Expand, ExtremeItems) {
  std::string wide = "#[error(\"first {f0}\")] struct Wide {";
  for (int i = 0; i < 50000; ++i) wide += " f" + std::to_string(i) + ": u8,";
  wide += " }";
  test::Source w(wide);
  Outcome ow = run_derive(w.tokens());
  EXPECT_FALSE(ow.error);

  std::string many = "enum Many {";
  for (int i = 0; i < 50000; ++i) many += " #[error(\"v{0}\")] V" + std::to_string(i) + "(#[source] Inner),";
  many += " }";
  test::Source m(many);
  Outcome om = run_derive(m.tokens());
  EXPECT_FALSE(om.error);

  // A 1 MB format string with 100,000 references to one field.
  std::string format;
  for (int i = 0; i < 100000; ++i) format += "{code} and ";
  test::Source f("#[error(\"" + format + "\")] struct Big { code: u8 }");
  Outcome of = run_derive(f.tokens());
  ASSERT_FALSE(of.error);
  EXPECT_NE(loose(of.tokens).find(test::canon("code = code.as_display()")), std::string::npos);

  // A type nested 10,000 deep is refused with an error, not a stack overflow.
  std::string deep = "struct Deep(";
  for (int i = 0; i < 10000; ++i) deep += "Option<";
  deep += "u8";
  for (int i = 0; i < 10000; ++i) deep += ">";
  deep += ");";
  test::Source d(deep);
  Outcome od = run_derive(d.tokens());
  ASSERT_TRUE(od.error);
  EXPECT_EQ(od.error->message, "item is nested too deeply for #[derive(Error)]");
}

}  // namespace
}  // namespace varrow
