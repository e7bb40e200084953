/*
 * Pins down what `lex` returns for a source text: the flat token sequence, the span of each token,
 * and the error for malformed input. Most tests are tables that compare a `dump` of the tokens
 * with an expected string, where `I`, `L`, `P` and `J` mark identifiers, literals, and punctuation
 * that stands alone or is joined to the next. Others follow span ids through the `SourceMap` back
 * to byte ranges and line positions. The last group bounds nesting depth and running time on very
 * large inputs.
 */
#include "lexer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "token_dump.hpp"

namespace varrow {
namespace {

using testing::dump;

struct Case {
  std::string_view in, want;
};

// An error becomes part of the returned string, so a table case that unexpectedly fails to lex
// shows its message and offset in the mismatch.
std::string lex_dump(std::string_view src) {
  Lexed l = lex(src);
  if (l.error) return "error: " + str(l.error->message) + " at " + std::to_string(l.error->offset);
  return dump(l.tokens);
}

// Each input is one literal token whose text is exactly the input.
TEST(Lexer, LiteralsKeepTheirSourceText) {
  constexpr std::string_view kLiterals[] = {
      // integers
      "0", "7", "123", "1_000_000", "0x1F", "0x1F_u32", "0o777", "0b1010_1010", "1u8", "1i128",
      "0usize", "00_1", "2em",
      // floats
      "1.0", "1e3", "1E3", "1.5E-3", "1e+10", "1e_3", "1f32", "1.0f64", "1.0e5_f32", "2.", "0.",
      // characters and bytes
      "'a'", "'\\n'", "'\\''", "'\\\\'", "'\"'", "'/'", "'\\u{1F600}'", "'\xC3\xA9'",
      "'\xF0\x9F\x98\x80'", "'_'", "b'a'", "b'\\x7f'", "b'\\''",
      // strings
      R"rs("plain")rs", R"rs("esc \" \\ \n \t \0 \x41 \u{1F600}")rs", "\"line \\\n   continued\"",
      "\"two\nlines\"", "\"crlf\r\nline\"", R"rs("ends with backslash \\")rs", R"rs("")rs",
      // raw strings
      R"rs(r"raw \ no escapes")rs", R"rs(r#"has " quote"#)rs", R"rs(r##"a "# b"##)rs",
      R"rs(r#""#)rs", R"rs(r####"x"###y"####)rs",
      // byte and C strings, raw or not
      R"rs(b"bytes\n")rs", R"rs(br"raw bytes")rs", R"rs(br#"x"y"#)rs", R"rs(c"cstr")rs",
      R"rs(cr"x")rs", R"rs(cr#"x"#)rs",
      // suffixes stay part of the literal
      R"rs("x"suffix)rs", "'a'suf", R"rs(r"x"s)rs", R"rs(b"x"_s)rs",
  };
  // `text` has to give back the input byte for byte, so prefixes, underscores, escapes and
  // suffixes are neither normalised nor split off.
  for (std::string_view src : kLiterals) {
    Lexed l = lex(src);
    // gtest evaluates the streamed operands only when the check fails, so `l.error->message` is
    // read only if there is an error.
    ASSERT_FALSE(l.error) << src << ": " << l.error->message;
    ASSERT_EQ(l.tokens.size(), 1u) << src << " -> " << dump(l.tokens);
    EXPECT_TRUE(l.tokens.toks[0].is_literal()) << src;
    EXPECT_EQ(l.tokens.text(l.tokens.toks[0]), src);
    EXPECT_FALSE(l.tokens.toks[0].verbatim()) << src;
  }
}

// A dot joins a number unless an identifier or a second dot follows: `2. + x` starts with `L(2.)`,
// but `1.foo()` gives `L(1) P(.)` and `1..2` gives `L(1) J(.) P(.) L(2)`. Punctuation is joint
// only when another punctuation character follows directly; whitespace, a comment or a lifetime's
// quote leaves it alone, as in `&'a`, which gives `P(&) J(') I(a)`.
TEST(Lexer, TokenSequences) {
  constexpr Case kCases[] = {
      // where a number ends
      {"x.0.1", "I(x) P(.) L(0.1)"},
      {"1..2", "L(1) J(.) P(.) L(2)"},
      {"1..=2", "L(1) J(.) J(.) P(=) L(2)"},
      {"0.1.foo", "L(0.1) P(.) I(foo)"},
      {"1.foo()", "L(1) P(.) I(foo) ( )"},
      {"1.0.0", "L(1.0) P(.) L(0)"},
      {"2. + x", "L(2.) P(+) I(x)"},
      {"1.e3", "L(1) P(.) I(e3)"},
      {"1e+", "L(1e) P(+)"},
      {"-1", "P(-) L(1)"},
      // identifiers
      {"r#foo r#match r#_x", "I(r#foo) I(r#match) I(r#_x)"},
      {"_ _x x_1 self Self", "I(_) I(_x) I(x_1) I(self) I(Self)"},
      {"\xC3\x89" "fgh caf\xC3\xA9", "I(\xC3\x89" "fgh) I(caf\xC3\xA9)"},
      {"b c r br cr", "I(b) I(c) I(r) I(br) I(cr)"},
      {"bx\"s\"", "I(bx) L(\"s\")"},
      // lifetimes and characters
      {"'a 'static '_ 'r#a", "J(') I(a) J(') I(static) J(') I(_) J(') I(r#a)"},
      {"&'a str", "P(&) J(') I(a) I(str)"},
      {"<'a, 'b: 'a>", "P(<) J(') I(a) P(,) J(') I(b) P(:) J(') I(a) P(>)"},
      {"'a' 'ab 'a'", "L('a') J(') I(ab) L('a')"},
      {"'\xC3\xA9 '\xC3\xA9'", "J(') I(\xC3\xA9) L('\xC3\xA9')"},
      {"f('(', ')')", "I(f) ( L('(') P(,) L(')') )"},
      {"c'x'", "I(c) L('x')"},
      // punctuation spacing
      {"a::b", "I(a) J(:) P(:) I(b)"},
      {"-> => >>= ..= ::<", "J(-) P(>) J(=) P(>) J(>) J(>) P(=) J(.) J(.) P(=) J(:) J(:) P(<)"},
      {"a+ b +c", "I(a) P(+) I(b) P(+) I(c)"},
      {"#![x]", "J(#) P(!) [ I(x) ]"},
      {"~@$%^|\\?", "J(~) J(@) J($) J(%) J(^) J(|) J(\\) P(?)"},
      {"+//c\n-", "P(+) P(-)"},
      {"+/*c*/-", "P(+) P(-)"},
      {"a/ /b */ c", "I(a) P(/) P(/) I(b) J(*) P(/) I(c)"},
      {"x?;", "I(x) J(?) P(;)"},
      {"&'a", "P(&) J(') I(a)"},
      // groups
      {"f(a, [b], {c})", "I(f) ( I(a) P(,) [ I(b) ] P(,) { I(c) } )"},
      {"()[]{}", "( ) [ ] { }"},
      // whitespace and plain comments
      {"a\r\n\tb\x0B\x0C" "c", "I(a) I(b) I(c)"},
      {"a\xE2\x80\xA8" "b\xC2\x85" "c", "I(a) I(b) I(c)"},
      {"\xEF\xBB\xBF" "a", "I(a)"},
      {"a /* x /* y */ z */ b // tail", "I(a) I(b)"},
      {"a //// four slashes\nb", "I(a) I(b)"},
      {"/***/ a /**/ b /*** x */ c", "I(a) I(b) I(c)"},
      {"a // unterminated \"string' in comment", "I(a)"},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(lex_dump(c.in), c.want) << c.in;
}

// A doc comment expands to the tokens of `#[doc = "..."]`, or `#![doc = "..."]` for the inner
// forms. The `#` before `!` is `P`, not `J`, unlike a written `#![x]`, and printers have to keep
// that difference. Block comments nest, and the text keeps its leading space.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
  constexpr Case kCases[] = {
      {"/// Hi", R"rs(P(#) [ I(doc) P(=) L(" Hi") ])rs"},
      {"//! inner", R"rs(P(#) P(!) [ I(doc) P(=) L(" inner") ])rs"},
      {"/** block */", R"rs(P(#) [ I(doc) P(=) L(" block ") ])rs"},
      {"/*! inner block */", R"rs(P(#) P(!) [ I(doc) P(=) L(" inner block ") ])rs"},
      {"/*!*/", R"rs(P(#) P(!) [ I(doc) P(=) L("") ])rs"},
      {"///", R"rs(P(#) [ I(doc) P(=) L("") ])rs"},
      // the text becomes an escaped string literal
      {R"rs(/// say "hi" \ it's)rs", R"rs(P(#) [ I(doc) P(=) L(" say \"hi\" \\ it\'s") ])rs"},
      {"///\ttab\x01", R"rs(P(#) [ I(doc) P(=) L("\ttab\u{1}") ])rs"},
      {"/// caf\xC3\xA9", "P(#) [ I(doc) P(=) L(\" caf\xC3\xA9\") ]"},
      // CR LF line ends are line breaks, not part of the text
      {"/// a\r\nb", R"rs(P(#) [ I(doc) P(=) L(" a") ] I(b))rs"},
      {"/** a\r\n b */", R"rs(P(#) [ I(doc) P(=) L(" a\n b ") ])rs"},
      {"/** nested /* c */ */", R"rs(P(#) [ I(doc) P(=) L(" nested /* c */ ") ])rs"},
      // a doc comment is a token, so it separates punctuation
      {"+/// d\n-", R"rs(P(+) P(#) [ I(doc) P(=) L(" d") ] P(-))rs"},
      {"//!! x", R"rs(P(#) P(!) [ I(doc) P(=) L("! x") ])rs"},
  };
  for (const Case& c : kCases) EXPECT_EQ(lex_dump(c.in), c.want) << c.in;
}

TEST(Lexer, EveryTokenHasItsOwnSpanInSourceOrder) {
  //                  0123456789012345678
  Lexed l = lex("fn f(x: &'a u8) {}\n\tlet s = \"a\\\nb\";\r\n  r#y");
  ASSERT_FALSE(l.error);
  const auto& t = l.tokens.toks;
  // Leaves and groups, with the span ids they must get: a group takes three
  // consecutive ids (whole, open, close) when it opens.
  struct Want {
    // Start of the token's dump; the `(`, `)`, `{` and `}` entries stand for the delimiter tokens.
    std::string_view what;
    std::uint32_t id;
    ByteRange range;
    LineCol at;
  };
  // The `(` takes ids 3, 4 and 5, so `x` inside it gets 6. Its `)` repeats id 3 and the range of
  // the whole group, 4 to 15.
  const Want kWant[] = {
      {"I(fn)", 1, {0, 2}, {1, 1}},     {"I(f)", 2, {3, 4}, {1, 4}},
      {"(", 3, {4, 15}, {1, 5}},        {"I(x)", 6, {5, 6}, {1, 6}},
      {"P(:)", 7, {6, 7}, {1, 7}},      {"P(&)", 8, {8, 9}, {1, 9}},
      {"J(')", 9, {9, 10}, {1, 10}},    {"I(a)", 10, {10, 11}, {1, 11}},
      {"I(u8)", 11, {12, 14}, {1, 13}}, {")", 3, {4, 15}, {1, 5}},
      {"{", 12, {16, 18}, {1, 17}},     {"}", 12, {16, 18}, {1, 17}},
      {"I(let)", 15, {20, 23}, {2, 2}}, {"I(s)", 16, {24, 25}, {2, 6}},
      {"P(=)", 17, {26, 27}, {2, 8}},   {"L(\"a\\\nb\")", 18, {28, 34}, {2, 10}},
      {"P(;)", 19, {34, 35}, {3, 3}},   {"I(r#y)", 20, {39, 42}, {4, 3}},
  };
  ASSERT_EQ(t.size(), std::size(kWant)) << dump(l.tokens);
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Want& w = kWant[i];
    // Dumps a range of just one token and compares only as many characters as `what` has, so
    // whatever the dump adds after that is ignored.
    EXPECT_EQ(dump(l.tokens.pool, TokenRange{&t[i], &t[i] + 1}).substr(0, w.what.size()), w.what) << i;
    EXPECT_EQ(t[i].span.id, w.id) << w.what;
    auto r = l.map.range(t[i].span);
    ASSERT_TRUE(r) << w.what;
    EXPECT_EQ(r->begin, w.range.begin) << w.what;
    EXPECT_EQ(r->end, w.range.end) << w.what;
    const LineCol lc = l.map.line_col(r->begin);
    EXPECT_EQ(lc.line, w.at.line) << w.what;
    EXPECT_EQ(lc.column, w.at.column) << w.what;
  }
  // The delimiters of `(x: &'a u8)` and `{}`: the Open carries the open
  // one, the Close the close one.
  EXPECT_EQ(t[2].skip(), 7u);
  // The distance is the same from either end: the `(` is token 2 and its `)` token 9, so both hold
  // 7.
  EXPECT_EQ(t[9].skip(), 7u);
  EXPECT_EQ(open_span(&t[2]).id, 4u);
  EXPECT_EQ(close_span(&t[2]).id, 5u);
  EXPECT_EQ(t[9].delim_span().id, 5u);
  EXPECT_EQ(l.map.range(open_span(&t[2]))->begin, 4u);
  EXPECT_EQ(l.map.range(open_span(&t[2]))->end, 5u);
  EXPECT_EQ(l.map.range(close_span(&t[2]))->begin, 14u);
  EXPECT_EQ(l.map.range(close_span(&t[2]))->end, 15u);
  EXPECT_EQ(l.map.range(close_span(&t[10]))->begin, 17u);
  // One range for each id: 14 leaves take one each and the two groups three each, which makes 20.
  EXPECT_EQ(l.map.ranges.size(), 20u);

  // Neither the call-site span nor the first id past the table has a source range, so `range`
  // returns an empty result for both.
  EXPECT_FALSE(l.map.range(kCallSite));
  EXPECT_FALSE(l.map.range(Span{21}));
  for (const Token& tok : t) EXPECT_FALSE(tok.verbatim());
}

// None of the generated tokens exists in the source on its own, so each one points at the whole
// comment. The range of the line comment stops at 13, before the `\r\n`.
TEST(Lexer, DocCommentTokensAllCoverTheComment) {
  //                 0         1         2
  //                 0123456789012345678901234
  Lexed l = lex("x\n  //! inner\r\n/** out */y");
  ASSERT_FALSE(l.error);
  const auto& t = l.tokens.toks;
  ASSERT_EQ(dump(l.tokens),
            R"rs(I(x) P(#) P(!) [ I(doc) P(=) L(" inner") ] P(#) [ I(doc) P(=) L(" out ") ] I(y))rs");
  const ByteRange inner{4, 13}, outer{15, 25};
  // The leading `x` has taken id 1.
  std::uint32_t next_id = 2;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    // Tokens 1 to 7 are the seven of `#![doc = " inner"]`; the six of the outer comment follow.
    const ByteRange want = i <= 7 ? inner : outer;
    std::vector<Span> spans{t[i].span};
    // An Open accounts for three ids, in the order whole, open, close.
    if (t[i].is_open()) spans = {t[i].span, open_span(&t[i]), close_span(&t[i])};
    // A Close shares the ids of its Open, so it must not advance `next_id`.
    if (t[i].is_close()) spans.clear();
    for (Span s : spans) {
      EXPECT_EQ(s.id, next_id++) << i;
      auto r = l.map.range(s);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->begin, want.begin) << i;
      EXPECT_EQ(r->end, want.end) << i;
    }
  }
  // The numbering goes on after the generated tokens without a gap.
  EXPECT_EQ(t.back().span.id, next_id);
  EXPECT_EQ(l.map.line_col(4).line, 2u);
  EXPECT_EQ(l.map.line_col(15).line, 3u);
  EXPECT_EQ(l.map.line_col(15).column, 1u);
}

TEST(Lexer, MalformedInputIsAnError) {
  // `message` only has to occur somewhere in the reported text, and `offset` is the byte at which
  // the error is placed.
  struct ErrorCase {
    std::string_view in, message;
    std::uint32_t offset;
  };
  // An unterminated literal or comment is reported at its start, a wrong closing delimiter at the
  // closer itself. When input ends inside several groups, the innermost one is named: `f(a, {`
  // reports the `{` at byte 5, not the `(` at byte 1.
  constexpr ErrorCase kCases[] = {
      {"x = \"abc", "unterminated double quote string", 4},
      {"\"abc\\\"", "unterminated double quote string", 0},
      {"b\"abc", "unterminated double quote string", 0},
      {"r#\"abc\"", "unterminated raw string", 0},
      {"br##\"abc\"#", "unterminated raw string", 0},
      {"r##x", "expected `\"` after the `#`s of a raw string", 3},
      {"r#", "expected `\"` after the `#`s of a raw string", 2},
      {"a /* b /* c */", "unterminated block comment", 2},
      {"'\\n", "unterminated character literal", 0},
      {"x '", "unterminated character literal", 2},
      {"b'ab", "unterminated character literal", 0},
      {"''", "empty character literal", 0},
      // A byte order mark is skipped at the start of the text only.
      {"a \xEF\xBB\xBFuse", "unknown start of token", 2},
      {"a\xEF\xBB\xBF", "unknown start of token", 1},
      {"'0a", "lifetimes cannot start with a number", 0},
      {"0x", "no valid digits found for number", 0},
      {"0b_", "no valid digits found for number", 0},
      {"0x1.5", "hexadecimal float literal is not supported", 0},
      {"a `b`", "unknown start of token", 2},
      {"\x01", "unknown start of token", 0},
      {"a (]", "mismatched closing delimiter `]`: the open `(` at byte 2 expects `)`", 3},
      {"{ ( }", "mismatched closing delimiter `}`", 4},
      {"a )", "unexpected closing delimiter `)`", 2},
      {"f(a, [b)", "mismatched closing delimiter `)`", 7},
      {"f(a, {", "unclosed delimiter `{`", 5},
      {"(", "unclosed delimiter `(`", 0},
  };
  for (const ErrorCase& c : kCases) {
    Lexed l = lex(c.in);
    ASSERT_TRUE(l.error) << c.in << " -> " << dump(l.tokens);
    EXPECT_NE(str(l.error->message).find(c.message), std::string::npos)
        << c.in << ": " << l.error->message;
    EXPECT_EQ(l.error->offset, c.offset) << c.in;
    // No half-built groups are handed back.
    EXPECT_TRUE(l.tokens.empty()) << c.in;
    EXPECT_TRUE(l.map.ranges.empty()) << c.in;
  }
}

// The second argument is the deepest nesting allowed: `((()))` passes with 3 and fails with 2.
// Groups side by side don't add up, so `(()) [{}]` passes with 2.
TEST(Lexer, NestingDepthIsLimited) {
  EXPECT_FALSE(lex("((()))", 3).error);
  EXPECT_FALSE(lex("(()) [{}]", 2).error);
  // The brackets generated for a doc comment count as a level, which makes the last input three
  // deep.
  for (std::string_view src : {"((()))", "([{ }])", "( [/// doc\n] )"}) {
    Lexed l = lex(src, 2);
    ASSERT_TRUE(l.error) << src;
    EXPECT_NE(str(l.error->message).find("nested deeper than 2"), std::string::npos)
        << l.error->message;
  }
  // The error sits on the first delimiter that goes too deep, here the third `(`, at byte 4.
  EXPECT_EQ(lex("a ((()))", 2).error->offset, 4u);
  // With a limit of 0 even a lone doc comment fails, since it needs a group, while plain tokens
  // still pass.
  EXPECT_TRUE(lex("/// doc", 0).error);
  EXPECT_FALSE(lex("a b", 0).error);
}

// With the default limit, lexing has to stop at the first `(` that is too deep. Offsets 0 to 1023
// hold the 1024 allowed ones, so the error is at 1024, not at the end of the input as an unclosed
// delimiter.
TEST(Lexer, HundredThousandOpenParensFailFast) {
  const std::string deep(100'000, '(');
  const auto start = std::chrono::steady_clock::now();
  Lexed l = lex(deep);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(l.error);
  EXPECT_EQ(l.error->offset, 1024u);
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// The limit is passed in because the default would reject this input long before its middle.
TEST(Lexer, DeepNestingWithinTheLimitUsesNoRecursion) {
  constexpr std::size_t kDepth = 100'000;
  const std::string deep = std::string(kDepth, '(') + "x" + std::string(kDepth, ')');
  Lexed l = lex(deep, kDepth);
  ASSERT_FALSE(l.error) << l.error->message;
  ASSERT_EQ(l.tokens.size(), 2 * kDepth + 1);
  // The first Open is token 0 and its Close token 200,000, the last of 200,001, so the distance
  // must not be cut to a narrow width.
  EXPECT_EQ(l.tokens.toks[0].skip(), 2 * kDepth);
  EXPECT_EQ(l.tokens.text(l.tokens.toks[kDepth]), "x");
  EXPECT_EQ(l.map.range(l.tokens.toks[0].span)->end, deep.size());
  EXPECT_TRUE(lex(deep, kDepth - 1).error);
}

// The time limit is generous, so that a slow machine passes while quadratic work on a megabyte
// should not.
TEST(Lexer, MegabyteInputLexesInLinearTime) {
  const std::string_view item =
      "/// An error.\n#[derive(Debug, Error)]\npub enum E<'a, T: Clone> where T: 'a {\n"
      "    #[error(\"read {0:?} at {}\", r#\"raw\"#)] Io(#[from] std::io::Error, &'a T),\n"
      "    Num { n: 0x1F_u32, f: 1.5e-3, c: '\\'' }, /* c /* nested */ */ Other,\n}\n";
  std::string big;
  while (big.size() < (1u << 20)) big += item;
  // One very long raw string with many near-miss terminators, too.
  big += "r###\"";
  // Each `"##` is one `#` short of the terminator `"###`. The scan has to reject 50,000 of them
  // without starting over from an earlier position.
  for (int i = 0; i < 50'000; ++i) big += "\"##";
  big += "\"###";
  const auto start = std::chrono::steady_clock::now();
  Lexed l = lex(big);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(l.error) << l.error->message << " at " << l.error->offset;
  // The raw string runs to the end of the input, so it must be the last token; ending early at a
  // near miss would leave other tokens behind it.
  EXPECT_TRUE(l.tokens.toks.back().is_literal());
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  // The last byte is on the last line, and with lines counted from one that number equals the
  // number of line starts.
  EXPECT_EQ(l.map.line_col(static_cast<std::uint32_t>(big.size() - 1)).line,
            l.map.line_starts.size());
}

TEST(SourceMap, LineColCountsBytesFromOne) {
  SourceMap m;
  m.line_starts = {0, 4, 10};
  struct At {
    std::uint32_t offset, line, column;
  };
  constexpr At kAt[] = {{0, 1, 1}, {3, 1, 4}, {4, 2, 1}, {9, 2, 6}, {10, 3, 1}, {50, 3, 41}};
  for (const At& a : kAt) {
    const LineCol lc = m.line_col(a.offset);
    EXPECT_EQ(lc.line, a.line) << a.offset;
    EXPECT_EQ(lc.column, a.column) << a.offset;
  }
  // Without any line starts the text counts as one line that begins at 0.
  EXPECT_EQ(SourceMap{}.line_col(7).column, 8u);
  // A CR LF pair is one line break, and the next line starts after the `\n`, at byte 3.
  EXPECT_EQ(vec(lex("a\r\nb").map.line_starts), (std::vector<std::uint32_t>{0, 3}));
}

}  // namespace
}  // namespace varrow
