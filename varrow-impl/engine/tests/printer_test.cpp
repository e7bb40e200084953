/*
 * Checks the two ways of turning tokens back into text: `print`, a canonical form with fixed
 * spacing, and `print_pretty`, a layout close to handwritten Rust. Both have to keep the exact
 * token sequence, including whether a punctuation mark is joint, because that decides how the text
 * lexes again. The table tests fix concrete output, and the round-trip test lexes printed text and
 * compares token dumps. The last test runs both printers on very deep nesting.
 */
#include "printer.hpp"

#include "pretty.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lexer.hpp"
#include "token_dump.hpp"

namespace varrow {
namespace {

using testing::dump;

// `want` is usually the expected text, but in the token-equality test it is a second input to be
// lexed as well.
struct Case {
  std::string_view in, want;
};

// The tokens and the pool that holds their text.
Lexed lex_ok(std::string_view src) {
  Lexed l = lex(src);
  // Not an `ASSERT`, because gtest allows those only in functions that return void; after a
  // failure the caller goes on with whatever was lexed.
  EXPECT_FALSE(l.error) << src << ": " << l.error->message;
  return l;
}

// Also an entry of the round-trip corpus. A change here needs the same change in the expected text
// of the `RealisticItem` test.
constexpr std::string_view kItem = R"rs(
/// Errors of the loader.
///
/// Each variant says "what" went wrong \ and `why`.
#[derive(Debug, Error)]
#[non_exhaustive]
pub enum LoadError<'a, T: Clone + ?Sized, const N: usize = 4>
where
    T: std::fmt::Debug + 'a,
    for<'b> &'b T: Into<Vec<u8>>,
{
    /** I/O failed */
    #[error("cannot read {path:?}: {0}")]
    Io(#[from] std::io::Error, &'a T),
    #[error(transparent)]
    Other(Box<dyn std::error::Error + Send + Sync + 'static>),
    #[error("bad value {v} at {}..{}", r#"x"#, 1..=2)]
    Value { v: [u8; N], r#type: ::core::option::Option<&'a str> },
    Unit = 0x1F_u32 as isize,
}

impl<'a, T: Clone + ?Sized, const N: usize> LoadError<'a, T, N> where T: 'a {
    //! Inner docs.
    pub fn code(&self) -> Option<i32> {
        match self {
            Self::Io(e, _) if e.raw_os_error().is_some() => e.raw_os_error(),
            Self::Value { v, .. } => Some(v.len() as i32 * -1),
            _ => None,
        }
    }
}
)rs";

// No space follows a joint punctuation mark or stands just inside a delimiter; otherwise
// neighbouring tokens get one. In `a::<T>::b` both colons are joint, so `::<` stays together, and
// the `>` is joint to the colon after it, which gives `a ::< T >:: b`.
TEST(Printer, CanonicalFormSeparatesTokensWithOneSpace) {
  constexpr Case kCases[] = {
      {"Vec<T>", "Vec < T >"},
      {"io::Error", "io :: Error"},
      {"fn(& &str) -> bool", "fn (& & str) -> bool"},
      {"fn(&&str)", "fn (&& str)"},
      {"'a", "'a"},
      {"&'a T", "& 'a T"},
      {"f(a, b)", "f (a , b)"},
      {"()", "()"},
      {"[ ( ) ]{}", "[()] {}"},
      {"a::<T>::b", "a ::< T >:: b"},
      {"x.0.1", "x . 0.1"},
      {"{ a; }", "{a ;}"},
      {"x?;", "x ?;"},
      {"impl<T: ?Sized> X", "impl < T : ? Sized > X"},
      {"r#type b\"x\" 'c' 1u8", "r#type b\"x\" 'c' 1u8"},
      {"a /* c */ + b // d", "a + b"},
      {"#[doc = \"x\"]", "# [doc = \"x\"]"},
      {"/// d\nstruct S;", "# [doc = \" d\"] struct S ;"},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(print(lex_ok(c.in).tokens), c.want) << c.in;
}

TEST(Printer, CanonicalFormDependsOnTokensOnly) {
  // Here both columns are source text: the pairs differ in whitespace, comments or the way a doc
  // attribute is written, but not in tokens.
  constexpr Case kSame[] = {
      {"Vec<T>", "Vec < T >"},
      {"io::Error", "io :: Error"},
      {"f(a,b)", "f ( a , b )"},
      {"a /* c */ b", "a\r\n\tb // d"},
      {"#[doc = \" x\"]", "/// x"},
  };
  for (const Case& c : kSame) EXPECT_EQ(print(lex_ok(c.in).tokens), print(lex_ok(c.want).tokens)) << c.in;
  // These pairs look alike but differ in tokens or spacing, so the printed forms must differ as
  // well. `a::b` has a joint first colon and `a: :b` doesn't; `r#a` is one identifier and `r # a`
  // three tokens.
  constexpr Case kDifferent[] = {
      {"a::b", "a: :b"},
      {"a->b", "a- >b"},
      {"&&x", "& &x"},
      {"'a", "'a'"},
      {"r#a", "r # a"},
  };
  for (const Case& c : kDifferent) EXPECT_NE(print(lex_ok(c.in).tokens), print(lex_ok(c.want).tokens)) << c.in;
}

// The stream is built by hand, because source text has no way to write a group without delimiters.
TEST(Printer, InvisibleGroupsPrintOnlyTheirContents) {
  TextPool pool;
  TokenStream s(pool);
  s.ident("a");
  // `open` returns a handle that the matching `close` needs, and inner groups are closed before
  // outer ones.
  std::size_t g = s.open(Delimiter::None);
  s.ident("b");
  s.punct('+');
  std::size_t inner = s.open(Delimiter::Parenthesis);
  s.ident("c");
  s.close(inner);
  s.close(g);
  s.ident("d");
  // An empty invisible group must leave no trace, not even a second space between `d` and the
  // comma.
  std::size_t empty = s.open(Delimiter::None);
  s.close(empty);
  s.punct(',');
  // The quote is joint and its name sits inside an invisible group. The boundary must not bring in
  // a space, since `' x` would no longer be a lifetime.
  s.punct('\'', Spacing::Joint);
  std::size_t life = s.open(Delimiter::None);
  s.ident("x");
  s.close(life);
  EXPECT_EQ(print(s), "a b + (c) d , 'x");
  EXPECT_EQ(print_pretty(s), "a b + (c) d, 'x");
}

// Spaces that carry meaning survive the tidying: in `# ! [ x ]` the `#` stands alone, and printing
// `#![x]` would make it joint. Braces go over several lines when they hold statements, attributes
// on variants or match arms, while a short body such as `struct S { a: u8 }` stays on one line.
TEST(PrettyPrinter, LayoutExamples) {
  constexpr Case kCases[] = {
      {"io :: Error", "io::Error"},
      {"Vec < T >", "Vec<T>"},
      {"f ( a , b )", "f(a, b)"},
      {"x . foo ( )?.0", "x.foo()?.0"},
      {"x ? . 0", "x? .0"},  // `?.` would make the `?` joint
      {"& self", "&self"},
      {"a & b", "a & b"},
      {"fn source(&self)->Option<&(dyn Error+'static)>",
       "fn source(&self) -> Option<&(dyn Error + 'static)>"},
      {"impl :: core :: fmt :: Display for X", "impl ::core::fmt::Display for X"},
      {"T : ? Sized", "T: ?Sized"},
      {"write ! ( f , \"x\" )", "write!(f, \"x\")"},
      {"[ u8 ; 4 ]", "[u8; 4]"},
      {"x: & 'a str", "x: &'a str"},
      {"struct S ;", "struct S;"},
      {"struct S { a : u8 }", "struct S { a: u8 }"},
      {"fn f ( ) { a ; b }", "fn f() {\n    a;\n    b\n}"},
      {"if a { b ; } else { c ; }", "if a {\n    b;\n} else {\n    c;\n}"},
      {"{ { x ; } }", "{\n    {\n        x;\n    }\n}"},
      {"enum E { #[x] A , B }", "enum E {\n    #[x]\n    A,\n    B\n}"},
      {"struct A {} struct B ;", "struct A {}\n\nstruct B;"},
      {"# ! [ x ]", "# ![x]"},
      {"match x { A => {} B => { c; } }", "match x {\n    A => {}\n    B => {\n        c;\n    }\n}"},
      {"x as <T as Tr>::Y", "x as <T as Tr>::Y"},
      {"if a <= b && c >= d {}", "if a <= b && c >= d {}"},
      {"Result<(), Box<dyn Error>>", "Result<(), Box<dyn Error>>"},
      {"impl<T> X<T> for Y where T: 'static {}", "impl<T> X<T> for Y where T: 'static {}"},
  };
  for (const Case& c : kCases) EXPECT_EQ(print_pretty(lex_ok(c.in).tokens), c.want) << c.in;
}

TEST(PrettyPrinter, RealisticItem) {
  // The doc comments appear as attributes and the where clause moves up to the header line, as the
  // tokens hold no trace of the source's line breaks. The inner doc comment prints as `# ![doc`,
  // with a space, because the lexer makes its `#` stand alone.
  constexpr std::string_view kWant = R"rs(#[doc = " Errors of the loader."]
#[doc = ""]
#[doc = " Each variant says \"what\" went wrong \\ and `why`."]
#[derive(Debug, Error)]
#[non_exhaustive]
pub enum LoadError<'a, T: Clone + ?Sized, const N: usize = 4> where T: std::fmt::Debug + 'a, for<'b> &'b T: Into<Vec<u8>>, {
    #[doc = " I/O failed "]
    #[error("cannot read {path:?}: {0}")]
    Io(#[from] std::io::Error, &'a T),
    #[error(transparent)]
    Other(Box<dyn std::error::Error + Send + Sync + 'static>),
    #[error("bad value {v} at {}..{}", r#"x"#, 1..=2)]
    Value { v: [u8; N], r#type: ::core::option::Option<&'a str> },
    Unit = 0x1F_u32 as isize,
}

impl<'a, T: Clone + ?Sized, const N: usize> LoadError<'a, T, N> where T: 'a {
    # ![doc = " Inner docs."]
    pub fn code(&self) -> Option<i32> {
        match self {
            Self::Io(e, _) if e.raw_os_error().is_some() => e.raw_os_error(),
            Self::Value { v, .. } => Some(v.len() as i32 * -1),
            _ => None,
        }
    }
})rs";
  EXPECT_EQ(print_pretty(lex_ok(kItem).tokens), kWant);
}

// Whatever the layout, the printed text must lex back to the same tokens,
// spacing included. The corpus leans on the places where gluing two tokens
// would change them.
TEST(PrettyPrinter, RelexingGivesTheSameTokens) {
  // Many entries have a space that can't be dropped. Gluing `1 .0` would give the single literal
  // `1.0`, `b 'x` would start a byte literal, and `/ /` would start a comment.
  constexpr std::string_view kCorpus[] = {
      kItem,
      "1 .0",
      "x.0 .1",
      "0..10 1. .foo 1.0 .max(2) 1 .max(2) 2. ..3 1. .0",
      "1 .-x 1 ., 1 .::a 0x1 .! 1 ..2 1 .. 2",
      "b 'x r #foo r #\"\" b \"x\" c \"x\" br #x",
      "a / / b a / * b * / c",
      "T: ?Sized + ?Send",
      "x? ; y?; z ? ?",
      "&'a &'b str & &x && y & & z",
      "a< ::b> <::c> -> ::d = ::e :: f",
      "# ![x] #![y] # [z] fn f(#[a] x: u8) {}",
      "- > = > < - << <= >>= ..= ...",
      "1 u8 'a' 'b 'c' 1 'd",
      "x as <T as Tr>::Y",
      "<'a> for<'b> where 'a: 'b",
      "a. .b a . . b",
      "f({ a; b }) ({})",
      "match x { A { a, b } => {} B => { c; } }",
      "{ x } else { ; ; }",
      "a , , b ; ; c",
      "{ x } . y { x } ? ; { } , { }",
      "'\\'' '\"' '\\u{1F600}' \"\\\"\"",
      "r#\"a\"# # r##\"b\"## #",
      "x ! y ! = z !( ) !x",
      "a::b::<c>::d ::e",
      "$ x $ ( $ y ) * @ ~",
      "/// doc\n//! inner\n/** block */ x",
  };
  for (std::string_view src : kCorpus) {
    Lexed before = lex(src);
    ASSERT_FALSE(before.error) << src << ": " << before.error->message;
    // The dump tells joint from separate punctuation, so a lost or added space between two marks
    // shows up even when the characters are the same.
    const std::string want = dump(before.tokens);
    // Both printers have to pass the round trip, not only the pretty one.
    for (const std::string& text : {str(print_pretty(before.tokens)), str(print(before.tokens))}) {
      Lexed after = lex(text);
      ASSERT_FALSE(after.error) << src << "\nprinted as:\n" << text << "\n" << after.error->message;
      EXPECT_EQ(dump(after.tokens), want) << src << "\nprinted as:\n" << text;
    }
    // Printing is a function of the tokens alone.
    EXPECT_EQ(print_pretty(lex(print_pretty(before.tokens)).tokens), print_pretty(before.tokens))
        << src;
  }
}

// The depth is passed to `lex` each time, also for the printed text, because the default limit is
// far lower.
TEST(PrettyPrinter, DeepNestingNeedsNoRecursionAndStaysLinear) {
  constexpr std::size_t kDepth = 20'000;
  // Parentheses stay on one line, whereas braces around a `;` break at each level and so put the
  // indentation to the test.
  for (std::string_view pair : {"()", "{}"}) {
    const std::string src =
        std::string(kDepth, pair[0]) + "x;" + std::string(kDepth, pair[1]);
    Lexed l = lex(src, kDepth);
    ASSERT_FALSE(l.error);
    const std::string canonical = str(print(l.tokens));
    EXPECT_EQ(canonical, std::string(kDepth, pair[0]) + "x ;" + std::string(kDepth, pair[1]));
    const std::string pretty = str(print_pretty(l.tokens));
    // The source has 40,002 bytes, so about 8 million are allowed. Four spaces for each level on
    // the way in and out would add up to roughly 1.6 billion, so the test passes only if
    // indentation stops growing with depth.
    EXPECT_LT(pretty.size(), src.size() * 200);
    Lexed again = lex(pretty, kDepth);
    ASSERT_FALSE(again.error);
    // Compares only the count, 40,002 tokens: 20,000 delimiters on each side plus `x` and `;`.
    EXPECT_EQ(again.tokens.size(), l.tokens.size());
  }
}

}  // namespace
}  // namespace varrow
