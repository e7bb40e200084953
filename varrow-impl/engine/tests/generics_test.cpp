#include "generics.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

TokenStream toks(std::string_view text) { return lex(text).tokens; }

std::string augmented(const InferredBounds& b, const syntax::Generics& g) {
  TokenStream out;
  b.augment_where_clause(g).to_tokens(out);
  return loose(out);
}

TEST(InferredBounds, MergesByPrintedTypeInFirstInsertionOrder) {
  Source src("struct S<T, E>(T, E) where T: Clone;");
  auto item = syntax::parse_derive_input(src.tokens());
  ASSERT_TRUE(item);
  InferredBounds b;
  b.insert(toks("E"), toks("std::error::Error + 'static"));
  b.insert(toks("T"), toks("::core::fmt::Debug"));
  b.insert(toks("E"), toks("std :: error :: Error+'static"));  // same bound, other spacing
  b.insert(toks("T"), toks("::core::fmt::Display"));
  b.insert(toks("::core::option::Option<T>"), toks("::core::fmt::Debug"));
  EXPECT_EQ(augmented(b, item->generics),
            canon("where T: Clone, E: std::error::Error + 'static, T: ::core::fmt::Debug + ::core::fmt::Display,"
                  " ::core::option::Option<T>: ::core::fmt::Debug"));
  // The item's own generics are untouched.
  EXPECT_EQ(item->generics.where_clause.predicates.size(), 1u);
}

TEST(InferredBounds, EmptyLeavesTheWhereClauseAsWritten) {
  for (std::string_view text : {"struct S;", "struct S<T>(T) where T: Copy,;", "struct S where;"}) {
    Source src(text);
    auto item = syntax::parse_derive_input(src.tokens());
    ASSERT_TRUE(item);
    TokenStream own;
    item->generics.where_clause.to_tokens(own);
    EXPECT_EQ(augmented(InferredBounds{}, item->generics), loose(own)) << text;
  }
  Source src("struct S<T>(T) where T: Copy,;");
  auto item = syntax::parse_derive_input(src.tokens());
  InferredBounds b;
  b.insert(toks("T"), toks("Debug"));
  EXPECT_EQ(augmented(b, item->generics), canon("where T: Copy, T: Debug"));
}

}  // namespace
}  // namespace varrow
