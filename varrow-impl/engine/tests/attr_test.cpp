/*
 * Exercises the reading of the `source`, `backtrace`, `from` and `error` attributes of a derive
 * input, and the tokens produced from them. The table tests prefix an attribute text to `struct
 * S;`, parse it through Got, and compare either the collected slots or the error's message
 * together with the source text its span covers. Where source text can't express the input, a
 * token stream is built by hand. The last test runs the whole derive twice on the same item, with
 * and without forwarded fragments, and expects equal outcomes.
 */
#include "attr.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::said;
using test::Source;

// The helper attributes of the item's own attributes.
Expected<Attrs> collect(const syntax::DeriveInput& item) {
  // Filled through the reference by get; if that fails, whatever was collected so far is dropped
  // and the caller sees just the error.
  Attrs out;
  auto ok = get(item.attrs, item.arena, out);
  if (!ok) return ok.error();
  return out;
}

// The order of the fields matters: `src` is initialized before `item`, which is parsed from its
// tokens. It also stays alive with the result so that tests can turn spans back into text.
struct Got {
  Source src;
  Expected<syntax::DeriveInput> item;
  // Two layers: the optional is empty when the item itself did not parse, while the Expected
  // inside tells whether its attributes were accepted.
  std::optional<Expected<Attrs>> attrs;
  explicit Got(std::string_view attrs_text)
      : src(std::string(attrs_text) + " struct S;"), item(syntax::parse_derive_input(src.tokens())) {
    EXPECT_TRUE(item) << attrs_text;
    if (item) attrs.emplace(collect(*item));
  }
};

struct Bad {
  std::string_view attrs;
  std::string message;
  // The source text the error's span must cover, so a row checks the place of an error as well as
  // its wording.
  std::string_view at;
};
// Rows with two attributes also pin which problem wins. `#[source] #[source(x)]` must complain
// about the `(` and not about the repetition, and `#[error("a")] #[error("b")]` must point at the
// second attribute. With nothing inside `#[error()]`, the closing parenthesis is the place
// reported.
const Bad kBad[] = {
    {"#[source(x)]", said(Msg::UnexpectedTokenInAttribute), "("},
    {"#[source = 1]", said(Msg::UnexpectedTokenInAttribute), "="},
    {"#[backtrace(x)]", said(Msg::UnexpectedTokenInAttribute), "("},
    {"#[backtrace = \"x\"]", said(Msg::UnexpectedTokenInAttribute), "="},
    {"#[source] #[source]", said(Msg::DuplicateSource), "#[source]"},
    {"#[source] #[source(x)]", said(Msg::UnexpectedTokenInAttribute), "("},
    {"#[backtrace] #[doc = \"x\"] #[backtrace]", said(Msg::DuplicateBacktrace), "#[backtrace]"},
    {"#[from] #[from]", said(Msg::DuplicateFrom), "#[from]"},
    {"#[error(transparent)] #[error(transparent)]", said(Msg::DuplicateTransparent),
     "#[error(transparent)]"},
    {"#[error(\"a\")] #[error(\"b\")]", said(Msg::DuplicateDisplay), "#[error(\"b\")]"},
    {"#[error(\"a\")] #[error(42)]", said(Msg::ExpectedFormatOrTransparent), "42"},
    {"#[error]", said(Msg::ExpectedArguments), "error"},
    {"#[error = \"x\"]", said(Msg::ExpectedParentheses), "="},
    {"#[error(42)]", said(Msg::ExpectedFormatOrTransparent), "42"},
    {"#[error(x)]", said(Msg::ExpectedFormatOrTransparent), "x"},
    {"#[error()]", said(Msg::EndExpectedFormatOrTransparent), ")"},
    {"#[error(transparent, x)]", said(Msg::UnexpectedToken), ","},
    {"#[error(transparent x)]", said(Msg::UnexpectedToken), "x"},
    {"#[error(\"{}\", .0u8)]", said(Msg::ExpectedUnsuffixedInteger), "0u8"},
    {"#[error(\"{}\", f(.1u32))]", said(Msg::ExpectedUnsuffixedInteger), "1u32"},
};

TEST(Attr, Errors) {
  for (const Bad& c : kBad) {
    Got g(c.attrs);
    // Both assertions guard the lines below: the optional must hold a result, and that result must
    // be an error before error() is read.
    ASSERT_TRUE(g.attrs) << c.attrs;
    ASSERT_FALSE(*g.attrs) << c.attrs;
    EXPECT_EQ(g.attrs->error().message, c.message) << c.attrs;
    EXPECT_EQ(g.src.text_of(g.attrs->error()), c.at) << c.attrs;
  }
}

TEST(Attr, CollectsSlotsAndSkipsForeignOnes) {
  // A path of several segments is foreign even when its last segment is a helper name, as in
  // `a::error` and `crate::source`.
  Got none("#[doc = \"x\"] #[allow(unused_variables)] #[a::error(\"x\")] #[crate::source]");
  ASSERT_TRUE(*none.attrs);
  const Attrs& a = **none.attrs;
  EXPECT_FALSE(a.display || a.transparent || a.source || a.backtrace || a.from);

  // `from` with arguments or a value is passed over without an error and doesn't count towards a
  // duplicate, whereas `source` and `backtrace` reject both forms. Brackets and braces after
  // `error` work like parentheses.
  Got all("#[source] #[backtrace] #[from(x)] #[from = \"x\"] #[from] #[error[\"x\"]] #[error{transparent}]");
  ASSERT_TRUE(*all.attrs) << all.attrs->error().message;
  const Attrs& b = **all.attrs;
  EXPECT_TRUE(b.source && b.backtrace && b.from && b.display && b.transparent);
  // The text shows that the bare attribute filled the slot, not `#[from(x)]` or `#[from = "x"]`
  // before it.
  EXPECT_EQ(all.src.text_of(range_first_span(b.from->tokens), range_last_span(b.from->tokens)), "#[from]");
  EXPECT_EQ(all.src.text_of(b.transparent->span), "transparent");
  // With all five slots filled, span() yields the place of the format literal.
  EXPECT_EQ(*b.span(), b.display->format.span);
}

struct Args {
  // The expected `args` include the comma after the format string, since it is kept as part of the
  // arguments.
  std::string_view attr, args;
  bool needs_formatting;
};
// A dot that begins an operand is shorthand for a field: `.kind` becomes `kind` and `.0` becomes
// `_0`. After an operand, as in `a.0`, `(x).0` or `self.field`, it is ordinary access and stays.
// `.0.1` needs splitting because `0.1` is a single float literal. `.1e3` and `.match` keep their
// dot, having no binding name to turn into. A lone trailing comma leaves no arguments and needs no
// formatting.
constexpr Args kArgs[] = {
    {"#[error(\"msg\")]", "", false},
    {"#[error(\"msg\",)]", "", false},
    {"#[error(\"{}\", x)]", ", x", true},
    {"#[error(\"a\" \"b\")]", "\"b\"", true},
    {"#[error(\"{}\", .kind)]", ", kind", true},
    {"#[error(\"{}\", .0)]", ", _0", true},
    {"#[error(\"{}\", .0.1)]", ", _0 . 1", true},
    {"#[error(\"{}\", name = .value)]", ", name = value", true},
    {"#[error(\"{}\", &.0, !.ok)]", ", & _0, ! ok", true},
    {"#[error(\"{}\", a.0)]", ", a.0", true},
    {"#[error(\"{}\", (.0 + .1))]", ", (_0 + _1)", true},
    {"#[error(\"{}\", f(.x))]", ", f(x)", true},
    {"#[error(\"{}\", if .c { .a } else { .b })]", ", if c { a } else { b }", true},
    {"#[error(\"{}\", .1e3)]", ", . 1e3", true},
    {"#[error(\"{}\", [.0, .1])]", ", [_0, _1]", true},
    {"#[error(\"{}\", (x).0)]", ", (x).0", true},
    {"#[error(\"{}\", self.field, x.y.z)]", ", self.field, x.y.z", true},
    {"#[error(\"{}\", .r#type, .match)]", ", r#type, . match", true},
    {"#[error(\"{} {}\", a == .b, c => .d)]", ", a == b, c => d", true},
};

TEST(Attr, FormatArguments) {
  for (const Args& c : kArgs) {
    Got g(c.attr);
    ASSERT_TRUE(*g.attrs) << c.attr << ": " << g.attrs->error().message;
    const Display& d = *(*g.attrs)->display;
    EXPECT_EQ(loose(d.args), canon(c.args)) << c.attr;
    EXPECT_EQ(d.needs_formatting, c.needs_formatting) << c.attr;
    // Reading the attribute leaves these two unset, even for rows with arguments.
    EXPECT_FALSE(d.uses_as_display);
    EXPECT_TRUE(d.field_traits.empty());
  }
}

TEST(Attr, BindingNames) {
  // The cases cover the step from one digit to two and the largest value a std::uint32_t can hold.
  const struct {
    std::uint32_t index;
    const char* name;
  } kCases[] = {{0, "_0"}, {9, "_9"}, {10, "_10"}, {4294967295u, "_4294967295"}};
  for (const auto& c : kCases) EXPECT_EQ(str(binding_name(c.index)), c.name);
}

TEST(Attr, RewrittenShorthandTakesTheIndexSpan) {
  Got g("#[error(\"{}\", .0.1, .2)]");
  ASSERT_TRUE(*g.attrs);
  const TokenStream& args = (*g.attrs)->display->args;
  ASSERT_EQ(args.size(), 6u);  // , _0 . 1 , _2
  // The literal `0.1` yields the three tokens `_0`, `.` and `1`, and each carries the span of the
  // whole literal; the shorthand's leading dot leaves no token.
  for (int i : {1, 2, 3}) EXPECT_EQ(g.src.text_of(args.toks[i].span), "0.1") << i;
  EXPECT_EQ(args.toks[2].spacing(), Spacing::Alone);
  EXPECT_EQ(g.src.text_of(args.toks[5].span), "2");
  EXPECT_EQ(g.src.text_of(args.toks[0].span), ",");  // copied tokens keep their own
}

TEST(Attr, InvisibleGroupsAreSeenThroughAndCopiedWhole) {
  // `#[error($msg, $arg)]` with `$msg:literal` and `$arg:expr` = `.0`.
  TextPool pool;
  // Groups with Delimiter::None have no spelling in source text, so the stream is assembled token
  // by token. Each open returns the value its close needs, and inner groups are closed first.
  TokenStream s(pool);
  s.punct('#');
  std::size_t br = s.open(Delimiter::Bracket);
  s.ident("error");
  std::size_t p = s.open(Delimiter::Parenthesis);
  std::size_t g1 = s.open(Delimiter::None);
  s.literal("\"{}\"");
  s.close(g1);
  s.punct(',');
  std::size_t g2 = s.open(Delimiter::None);
  s.punct('.');
  s.literal("0");
  s.close(g2);
  s.close(p);
  s.close(br);
  s.ident("struct");
  s.ident("S");
  s.punct(';');
  auto item = syntax::parse_derive_input(s);
  ASSERT_TRUE(item);
  auto attrs = collect(*item);
  ASSERT_TRUE(attrs) << attrs.error().message;
  ASSERT_TRUE(attrs->display);
  // The format is the literal itself, not the invisible group around it.
  EXPECT_EQ(s.text(attrs->display->format), "\"{}\"");
  // The argument group is copied whole, `.0` not rewritten.
  ASSERT_EQ(attrs->display->args.size(), 5u);
  // The five tokens are the comma, the group's opening, `.`, `0` and the group's closing, so index
  // 1 is the opening. A rewritten shorthand would have left `_0` instead.
  EXPECT_TRUE(attrs->display->args.toks[1].is_open(Delimiter::None));
}

TEST(Attr, DisplayAndTraitTokens) {
  // A message without arguments goes straight to write_str; the one with an argument below has to
  // go through `write!`.
  Got plain("#[error(\"invalid header\")]");
  TokenStream out(plain.src.pool());
  display_to_tokens(out, *(*plain.attrs)->display);
  EXPECT_EQ(loose(out), canon("__formatter.write_str(\"invalid header\")"));

  Got args("#[error(\"{}\", x)]");
  TokenStream out2(args.src.pool());
  display_to_tokens(out2, *(*args.attrs)->display);
  EXPECT_EQ(loose(out2), canon("::core::write!(__formatter, \"{}\", x)"));

  TextPool pool;
  TokenStream t(pool);
  trait_to_tokens(Trait::LowerHex, t);
  EXPECT_EQ(loose(t), canon("::core::fmt::LowerHex"));
}

}  // namespace
}  // namespace varrow

namespace varrow {
namespace {

// An item a macro wrote with its fragments forwarded (`#[$m]` with
// `$m:meta`, `$v:vis`, `$l:lifetime`, `$p:path`, `$t:ty`) derives exactly as
// the item written out: the same output, or the same message at the same
// tokens.
TEST(Attr, ForwardedFragmentsReadAsWrittenOut) {
  // Each « » pair encloses one forwarded fragment, which may be a whole attribute body, a type, or
  // just the path as in `#[«error»("b")]`. Some rows derive and others must fail, such as the one
  // with two `error` messages.
  static constexpr std::string_view kItems[] = {
      "#[«error(\"io: {0}\")»] «pub» struct E(#[«from»] «std::io::Error»);",
      "#[«doc = \"x\"»] #[«error(transparent)»] struct E<«'a», T>(#[«source»] «&'a T»);",
      "enum E { #[«error(\"a {x}\")»] A { #[«backtrace»] «pub(crate)» x: Backtrace }, #[«error»(\"b\")] B }",
      "#[«error(\"{0}\", .0)»] struct E<'a>(&«'a» str);",
      "#[«error(\"one\")»] #[«error(\"two\")»] struct E;",
      "#[«error»] struct E;",
      "#[«error = \"x\"»] struct E;",
      "#[«error(\"x\")»] struct E { #[«source(io)»] a: A }",
      "#[«error(\"x\")»] struct E { #[«source»] #[«source»] a: A }",
      "#[«error(\"x\")»] struct E { #[«from = 1»] #[«from»] a: A }",
      "#[«error(transparent, x)»] struct E(A);",
      "enum E { #[«error(\"x\")»] A, B }",
      // `$t:ty` fields: options, backtraces, type parameters and lifetimes
      // are recognised inside the group.
      "#[«error(\"{0:?}\")»] struct E<T>(#[«source»] «Option<T>», «std::backtrace::Backtrace»);",
      "#[«error(\"{0}\")»] struct E<T>(#[«from»] «T», «Option<Backtrace>»);",
      "#[«error(\"x\")»] struct E<'a> { #[«source»] a: «&'a Inner» }",
  };
  // Blanks out the markers to get the written-out item. Each marker is two bytes in UTF-8 and is
  // replaced by two spaces, so the text keeps its length and neighbouring tokens stay apart.
  auto plain = [](std::string_view t) {
    std::string s(t);
    for (std::string_view m : {"«", "»"})
      for (std::size_t i = s.find(m); i != std::string::npos; i = s.find(m)) s.replace(i, m.size(), "  ");
    return s;
  };
  // An error's text may include blanks left by the markers, so the two places are compared without
  // spaces.
  auto squeeze = [](std::string s) {
    std::string out;
    for (char ch : s)
      if (ch != ' ') out += ch;
    return out;
  };
  for (std::string_view text : kItems) {
    Source written(plain(text));
    Source forwarded(Source::Macro{}, text);
    Outcome a = run_derive(written.tokens());
    Outcome b = run_derive(forwarded.tokens());
    // Stops unless both runs succeed or both fail, which lets the check of `a.error` below stand
    // for `b.error` too.
    ASSERT_EQ(a.error.has_value(), b.error.has_value()) << text;
    if (a.error) {
      EXPECT_EQ(b.error->message, a.error->message) << text;
      EXPECT_EQ(squeeze(forwarded.text_of(*b.error)), squeeze(written.text_of(*a.error))) << text;
    } else {
      // Types are copied with their groups; nothing else differs.
      std::string got = loose(b.tokens), want = loose(a.tokens);
      // Removes the group marks with their inner space, so `< $( T )$ >` becomes `< T >` and the
      // spacing matches that of the written item.
      for (std::string_view m : {"$( ", " )$"})
        for (std::size_t i = got.find(m); i != std::string::npos; i = got.find(m)) got.erase(i, m.size());
      EXPECT_EQ(got, want) << text;
    }
  }
}

}  // namespace
}  // namespace varrow
