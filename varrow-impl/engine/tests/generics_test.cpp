/*
 * Checks how inferred trait bounds are merged into an item's where clause. Each test lexes a
 * derive input, parses its generics, feeds bounds to an `InferredBounds` and compares the
 * augmented clause in a printed form. Item and bounds are lexed into the pool of one `Source`,
 * which has to outlive the streams built from it.
 */
#include "generics.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

// Tokens of the item's call, as the generators make them.
TokenStream toks(const Source& src, std::string_view text) { return lex(src.pool(), text).tokens; }

std::string augmented(const Source& src, const InferredBounds& b, const syntax::Generics& g) {
  TokenStream out(src.pool());
  b.augment_where_clause(g).to_tokens(out);
  return loose(out);
}

// `E` comes out before `T` because it was inserted first, although the item declares `T` first.
// The written `T: Clone` stays in front as a predicate of its own.
TEST(InferredBounds, MergesByPrintedTypeInFirstInsertionOrder) {
  Source src("struct S<T, E>(T, E) where T: Clone;");
  auto item = syntax::parse_derive_input(src.tokens());
  ASSERT_TRUE(item);
  InferredBounds b;
  b.insert(toks(src, "E"), toks(src, "std::error::Error + 'static"));
  b.insert(toks(src, "T"), toks(src, "::core::fmt::Debug"));
  b.insert(toks(src, "E"), toks(src, "std :: error :: Error+'static"));  // same bound, other spacing
  b.insert(toks(src, "T"), toks(src, "::core::fmt::Display"));
  b.insert(toks(src, "::core::option::Option<T>"), toks(src, "::core::fmt::Debug"));
  EXPECT_EQ(augmented(src, b, item->generics),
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
    TokenStream own(src.pool());
    item->generics.where_clause.to_tokens(own);
    EXPECT_EQ(augmented(src, InferredBounds{}, item->generics), loose(own)) << text;
  }
  // The written trailing comma must not be doubled when a predicate is appended.
  Source src("struct S<T>(T) where T: Copy,;");
  auto item = syntax::parse_derive_input(src.tokens());
  InferredBounds b;
  b.insert(toks(src, "T"), toks(src, "Debug"));
  EXPECT_EQ(augmented(src, b, item->generics), canon("where T: Copy, T: Debug"));
}

}  // namespace
}  // namespace varrow
