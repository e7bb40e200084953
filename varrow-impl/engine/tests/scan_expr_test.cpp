/*
 * Checks that scan_expr takes exactly one Rust expression off a token stream and stops in front of
 * what follows, or fails with a known message at a known token. Most texts go through Scanned,
 * which scans while it is being constructed and keeps both the status and the stream, so a test
 * can look at the outcome and at the tokens left over. The invisible group, the long chain and the
 * check of what can begin an expression make their streams directly.
 */
#include "scan_expr.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

// The text inside parentheses, so that the end of the input has a span: the `)`.
struct Scanned {
  // The order of these three members matters: they are initialised as declared, the stream reads
  // the tokens of the source, and the status comes from scanning that stream. Moving one up would
  // use a member before it exists.
  Source src;
  ParseStream in;
  Status status;
  explicit Scanned(std::string_view text)
      : src("(" + std::string(text) + ")"), in(enter(src)), status(scan_expr(in)) {}
  // Runs while the members are still being set up, so it is static and works only on the source it
  // is given.
  static ParseStream enter(const Source& s) {
    ParseStream outer = ParseStream::of(s.tokens());
    auto inner = outer.parse_group(Delimiter::Parenthesis);
    EXPECT_TRUE(inner);
    return *inner;
  }
};

// Accepted expressions; the scan must stop in front of the `, rest` that
// follows each of them, and also accept it alone.
constexpr std::string_view kAccepted[] = {
    "a.b(c) + d",
    "if x { 1 } else { 2 }",
    "if x { 1 }",
    "if a { b } else if c { d } else { e }",
    "match v { _ => 0 }",
    "match v { _ => 0 } + 1",
    "for i in 0..n { }",
    "for (i, x) in v.iter().enumerate() { }",
    "while let Some(x) = it.next() { }",
    "while x < 10 { x += 1 }",
    "|x| x + 1",
    "|| 0",
    "|a, b| a + b",
    "move |a| -> u8 { a }",
    "async move { }",
    "async || 1",
    "static || 1",
    "for<'a> |x: &'a u8| x",
    "const { 1 }",
    "unsafe { }",
    "loop { }",
    "'outer: loop { }",
    "'b: { 1 }",
    "x as u8",
    "x as u8 as u16",
    "&mut y",
    "&raw const z",
    "&raw mut z",
    "&&x",
    "-1",
    "-x.abs()",
    "*p",
    "!flag",
    "return",
    "return -1",
    "break",
    "break 'a value",
    "break 'a",
    "continue",
    "continue 'a",
    "yield 1",
    "foo::<u8>()",
    "Vec::<u8>::new()",
    "<T as Tr>::f(x)",
    "v.0",
    "v.0.1",
    "x.f::<u8>(1)",
    "fut.await?",
    "x?.y",
    "a..=b",
    "..",
    "a..",
    "..b",
    "a..b.len()",
    "x = y",
    "x += 1",
    "a == b",
    "a != b",
    "a <<= 2",
    "a && b || c",
    "a < b",
    "m!(x)",
    "m![1, 2]",
    "#[attr] x",
    "S { a: 1 }",
    "S { a: 1 }.a",
    "(a, b)",
    "[1, 2][0]",
    "true",
    "false && x",
    "'c'",
    "\"s\".len()",
    "_ = f()",
    "let x = 1",
    "let Some(ref mut v) | None = o",
    "if let -1..=5 = x { }",
    "self.x",
    "Self::X",
    "crate::f()",
};

TEST(ScanExpr, AcceptsUpToTheComma) {
  for (std::string_view text : kAccepted) {
    // What follows the comma is an expression as well, so a scan that ran past the comma would
    // find more to take and the rest would come out too short. With nothing behind it, the
    // expression must be taken to the very end.
    for (std::string_view after : {", x = 1", ""}) {
      Scanned s(std::string(text) + std::string(after));
      EXPECT_TRUE(s.status) << text << after << ": " << (s.status ? "" : s.status.error().message) << " at "
                            << (s.status ? "" : s.src.text_of(s.status.error()));
      EXPECT_EQ(loose(s.in.pool(), s.in.rest()), canon(after)) << text << after;
    }
  }
}

// What follows a keyword expression decides whether it takes a value.
TEST(ScanExpr, ValueOfReturnAndBreakIsOptional) {
  // A comma cannot begin an expression, so it ends the keyword's expression without a value:
  // `break 'a, x` takes the label and leaves `, x`, while `return a + b, x` takes the whole sum
  // first.
  struct Case {
    std::string_view text, rest;
  };
  constexpr Case kCases[] = {
      {"return, x", ", x"},
      {"break 'a, x", ", x"},
      {"break, x", ", x"},
      {"continue, x", ", x"},
      {"return a + b, x", ", x"},
  };
  for (const Case& c : kCases) {
    Scanned s(c.text);
    EXPECT_TRUE(s.status) << c.text;
    EXPECT_EQ(loose(s.in.pool(), s.in.rest()), canon(c.rest)) << c.text;
  }
}

TEST(ScanExpr, Failures) {
  struct Case {
    std::string_view text, message, at;  // `)` is the end of the input
  };
  // Running out of tokens is reported at the closing parenthesis, a token that does not fit at
  // that token. `a b` is not cut off after `a`: the scan goes on to `b` and refuses it, so a
  // forgotten comma is an error and not a short expression.
  constexpr Case kCases[] = {
      // The header of `if` never gets its body.
      {"if x, y", "unsupported expression", ","},
      {"if x", "unsupported expression", ")"},
      {"match x, y", "unsupported expression", ","},
      {"for i in v, y", "unsupported expression", ","},
      // `=` of `=>` is taken as an assignment; `>` then starts no operand.
      {"a => b", "expected identifier", ">"},
      {"a b", "unsupported expression", "b"},
      {"1 2", "unsupported expression", "2"},
      {"loop x", "unsupported expression", "x"},
      {"'a x", "unsupported expression", "x"},
      {"a.", "unsupported expression", ")"},
      {"|x", "unsupported expression", ")"},
      {"x.f::y()", "expected `<`", "y"},
      {"x as", "unexpected end of input, expected type", ")"},
      {"x as ,", "expected type", ","},
      {"..=", "unexpected end of input, expected identifier", ")"},
      {"", "unexpected end of input, expected identifier", ")"},
      {", x", "expected identifier", ","},
      {"async x", "unsupported expression", "x"},
      {"if x { } else y", "unsupported expression", "y"},
  };
  for (const Case& c : kCases) {
    Scanned s(c.text);
    // Stops the whole test if a row is accepted, since the lines below read an error that would
    // not be there.
    ASSERT_FALSE(s.status) << c.text;
    EXPECT_EQ(s.status.error().message, c.message) << c.text;
    EXPECT_EQ(s.src.text_of(s.status.error()), c.at) << c.text;
  }
}

// An invisible group (a macro's `$e:expr`) is one operand, whatever it holds.
TEST(ScanExpr, InvisibleGroupIsOneOperand) {
  // Source text has no spelling for such a group, so the stream is built by hand as a group
  // holding `a , b`, then `+ 1 , x`. The comma inside must not end the expression: the scan steps
  // over the group, takes `+ 1` and stops at the outer comma.
  TextPool pool;
  TokenStream t(pool);
  std::size_t g = t.open(Delimiter::None);
  t.ident("a");
  t.punct(',');
  t.ident("b");
  t.close(g);
  t.punct('+');
  t.literal("1");
  t.punct(',');
  t.ident("x");
  ParseStream in = ParseStream::of(t);
  ASSERT_TRUE(scan_expr(in));
  EXPECT_EQ(loose(in.pool(), in.rest()), ", x");
}

// Long chains are scanned in one pass, without recursion: 40,000 operators.
TEST(ScanExpr, LongChains) {
  std::string text;
  // Each round mixes binary, prefix and postfix operators with a cast and ends in `-`, so the `z`
  // added after the loop is the operand that the last round still needs.
  for (int i = 0; i < 5000; ++i) text += "a + -!*b.c(d)? as u8 - ";
  text += "z, y";
  Source src(text);
  ParseStream in = ParseStream::of(src.tokens());
  ASSERT_TRUE(scan_expr(in));
  EXPECT_EQ(loose(in.pool(), in.rest()), ", y");
}

// Only the beginning is judged: a bare `if` counts, though no complete expression follows it.
// Operators that can stand in front of an operand, such as `-`, `*` and `&`, count as well, while
// `+`, `>` and `=` need something on their left. Of the keywords, `as`, `else`, `in` and `where`
// only carry on something already begun.
TEST(ScanExpr, WhatCanBeginAnExpression) {
  struct Case {
    std::string_view text;
    bool begins;
  };
  constexpr Case kCases[] = {
      {"x", true},     {"_", true},      {"1", true},      {"\"s\"", true}, {"(a)", true},  {"{ }", true},
      {"[1]", true},   {"-x", true},     {"!x", true},     {"*x", true},    {"&x", true},   {"&&x", true},
      {"|x| x", true}, {"|| 1", true},   {"..x", true},    {"::a", true},   {"<T>::f", true}, {"#[a] x", true},
      {"'a: loop {}", true}, {"if", true}, {"match", true}, {"self", true}, {"Self", true}, {"true", true},
      {"return", true}, {"async", true}, {"move", true},   {"static", true}, {"unsafe", true}, {"loop", true},
      {",", false},    {"=", false},     {"=> x", false},  {";", false},    {"as", false},  {"else", false},
      {"in", false},   {". x", false},   {"?", false},     {"> x", false},  {"+ x", false}, {"where", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    Source src(c.text);
    EXPECT_EQ(can_begin_expr(ParseStream::of(src.tokens())), c.begins) << c.text;
  }
}

}  // namespace
}  // namespace varrow
