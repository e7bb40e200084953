/*
 * Parses short struct, enum and union declarations and checks the model built from them: member
 * spans, attributes that variants take from their enum, the first error found, and whether a field
 * uses a type parameter. Tests build a Model from source text, read it through s() for a struct or
 * e() for an enum, and use src to turn spans back into text. Failing inputs are read through
 * input->error() instead.
 */
#include "ast.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::said;
using test::Source;

using test::Model;

// A named field carries the span of its identifier. A tuple field has no name to point at, so its
// member borrows the span of the format literal or of the word transparent, and falls back to
// kCallSite when the struct has neither.
TEST(Model, MembersAndTheirSpans) {
  Model named("struct E { a: u8, r#type: u8 }");
  ASSERT_TRUE(*named.input);
  ASSERT_EQ(named.s().fields.size(), 2u);
  EXPECT_EQ(named.s().fields[1].member.ident, "r#type");
  EXPECT_EQ(named.src.text_of(named.s().fields[0].member.span), "a");

  Model tuple("#[error(\"{0}\")] struct E(A, B);");
  ASSERT_TRUE(*tuple.input);
  const auto& f = tuple.s().fields;
  ASSERT_EQ(f.size(), 2u);
  EXPECT_FALSE(f[0].member.is_named());
  EXPECT_EQ(f[1].member.index, 1u);
  for (const Field& x : f) EXPECT_EQ(tuple.src.text_of(x.member.span), "\"{0}\"");

  Model bare("struct E(A, B);");
  for (const Field& x : bare.s().fields) EXPECT_EQ(x.member.span, kCallSite);

  Model transparent("#[error(transparent)] struct E(A);");
  EXPECT_EQ(transparent.src.text_of(transparent.s().fields[0].member.span), "transparent");

  Model unit("struct E;");
  EXPECT_TRUE(unit.s().fields.empty());
  Model empty_braces("struct E {}");
  EXPECT_TRUE(empty_braces.s().fields.empty());
}

TEST(Model, EnumHandsDownDisplayAndTransparent) {
  Model m(
      "#[error(\"x: {0}\")] enum E { V(u8), #[error(\"y\")] W(u8), #[error(transparent)] T(u8), U }");
  ASSERT_TRUE(*m.input);
  const Enum& e = m.e();
  ASSERT_EQ(e.variants.size(), 4u);
  // V inherits the enum's display; its member takes the enum's literal span.
  ASSERT_TRUE(e.variants[0].attrs.display);
  EXPECT_EQ(e.variants[0].attrs.display->attr, e.attrs.display->attr);
  EXPECT_EQ(m.src.text_of(e.variants[0].fields[0].member.span), "\"x: {0}\"");
  // W keeps its own, and its member takes its own literal's span.
  EXPECT_EQ(m.src.text_of(e.variants[1].attrs.display->format.span), "\"y\"");
  EXPECT_EQ(m.src.text_of(e.variants[1].fields[0].member.span), "\"y\"");
  // T is transparent and also receives the enum's display (validation reports the pair).
  EXPECT_TRUE(e.variants[2].attrs.transparent && e.variants[2].attrs.display);
  // With both slots filled, the transparent span wins over the display literal for the member.
  EXPECT_EQ(m.src.text_of(e.variants[2].fields[0].member.span), "transparent");
  // Only display and transparent are handed down.
  EXPECT_TRUE(e.variants[3].attrs.display);
  EXPECT_FALSE(e.variants[3].attrs.transparent);

  // Handing down is not symmetric: T above took the enum's display beside its own transparent, but
  // B's own display keeps the enum's transparent out.
  Model t("#[error(transparent)] enum E { A(u8), #[error(\"b\")] B(u8), C(u8) }");
  ASSERT_TRUE(*t.input);
  EXPECT_TRUE(t.e().variants[0].attrs.transparent);
  EXPECT_FALSE(t.e().variants[1].attrs.transparent);
  EXPECT_TRUE(t.e().variants[2].attrs.transparent);
  EXPECT_EQ(t.e().variants[2].fields[0].member.span, t.e().attrs.transparent->span);
}

TEST(Model, ErrorsComeInSourceOrder) {
  struct Case {
    std::string_view text;
    std::string message;
    std::string_view at;
  };
  // The expected error shows the order of the checks. A union is rejected before its attributes
  // are read. An item's attributes come before its fields, and A's field comes before the
  // attribute on the later variant B. In the fourth case from(x) is passed over, so the duplicate
  // on b is the first error.
  const Case kCases[] = {
      {"union U { a: u8 }", said(Msg::UnionNotSupported), "union U { a: u8 }"},
      {"#[doc = \"d\"] union U { #[error] a: u8 }", said(Msg::UnionNotSupported),
       "#[doc = \"d\"] union U { #[error] a: u8 }"},
      {"#[error] struct S { #[source] #[source] a: u8 }",
       said(Msg::ExpectedArguments), "error"},
      {"struct S { #[from(x)] #[from] a: u8, #[source] #[source] b: u8 }", said(Msg::DuplicateSource),
       "#[source]"},
      {"enum E { #[error(1)] A { #[source(x)] a: u8 }, B }", said(Msg::ExpectedFormatOrTransparent), "1"},
      {"enum E { A { #[source(x)] a: u8 }, #[error] B }", said(Msg::UnexpectedTokenInAttribute), "("},
  };
  for (const Case& c : kCases) {
    Model m(c.text, false);
    ASSERT_TRUE(m.input) << c.text;
    ASSERT_FALSE(*m.input) << c.text;
    EXPECT_EQ(m.input->error().message, c.message) << c.text;
    EXPECT_EQ(m.src.text_of(m.input->error()), c.at) << c.text;
  }
}

// The search follows generic arguments and stops at references, arrays, tuples, pointers and trait
// objects. Option<Box<T>> leads through Box<T> to a lone T and counts; Option<&T> stops at the
// reference. T must be the whole path, so T::Assoc and self::T do not count. In a qualified path
// the trait's arguments are searched, but not the type before "as".
TEST(Model, FieldsKnowWhetherTheyUseTypeParameters) {
  struct Case {
    std::string_view ty;
    bool uses;
  };
  constexpr Case kCases[] = {
      {"T", true},
      {"Vec<T>", true},
      {"Option<Box<T>>", true},
      {"HashMap<String, T>", true},
      {"Cow<'a, T>", true},
      {"<u8 as Trait<T>>::Assoc", true},
      {"String", false},
      {"&T", false},
      {"&'a mut T", false},
      {"[T; 4]", false},
      {"(T, u8)", false},
      {"Box<dyn Fn(T)>", false},
      {"*const T", false},
      {"T::Assoc", false},
      {"<T as Trait>::Assoc", false},
      {"<Vec<T> as IntoIterator>::Item", false},
      {"Option<&T>", false},
      {"self::T", false},
  };
  for (const Case& c : kCases) {
    Model m("struct S<'a, T, const N: usize>(" + std::string(c.ty) + ");");
    ASSERT_TRUE(m.input && *m.input) << c.ty;
    EXPECT_EQ(m.s().fields[0].uses_type_param, c.uses) << c.ty;
  }
  // N is a const parameter, so Vec<N> does not count although it looks like a type argument.
  Model only_lifetimes("struct S<'a, const N: usize>(Vec<N>, &'a u8);");
  for (const Field& f : only_lifetimes.s().fields) EXPECT_FALSE(f.uses_type_param);
}

}  // namespace
}  // namespace varrow
