#include "expand.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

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
