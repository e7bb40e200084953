#include "expand.hpp"

#include <gtest/gtest.h>

#include "abi.hpp"
#include "test_util.hpp"
#include "varrow/abi.h"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::said;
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
    std::string_view item;
    std::string message;
    std::string_view expected_impls;
  };
  const std::string unit = fallback_for("", "E", "", "");
  const std::string generic = fallback_for("<T: Clone>", "E<T>", "", "");
  const std::string where = fallback_for("<T>", "E<T>", "T: Copy,", "where T: Copy");
  const std::string union_ = fallback_for("<'a>", "U<'a>", "", "");
  const Case kCases[] = {
      {"#[error] struct E;", said(Msg::ExpectedArguments), unit},
      {"enum E<T: Clone> { #[source = 1] A }", said(Msg::UnexpectedTokenInAttribute), generic},
      {"struct E<T> where T: Copy { #[from] #[from] a: T }", said(Msg::DuplicateFrom), where},
      {"union U<'a> { a: &'a u8 }", said(Msg::UnionNotSupported), union_},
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
    std::string_view item;
    std::string message_start;
  };
  const Case kCases[] = {
      {"struct VarrowInjectFault;", str(msg(Msg::InternalError, "expand.cpp:"))},
      {"enum VarrowInjectOutOfMemory { A }", str(msg(Msg::InternalError, "out of memory"))},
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

using test::Source;

// What whole items expand to is in golden/ (NAME.rs and NAME.expanded,
// checked and rewritten by scripts/golden); these are the spans.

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
  // The source's own `provide` is asked through the same view, at the member.
  EXPECT_EQ(spans_of(en, e, "as_dyn_error"), (std::vector<std::string>{"transparent", "from", "source", "inner"}));
  EXPECT_EQ(spans_of(en, e, "provide"), (std::vector<std::string>{"<call site>", "inner"}));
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
  EXPECT_EQ(od.error->message, msg(Msg::NestedTooDeeply));
}

}  // namespace
}  // namespace varrow
