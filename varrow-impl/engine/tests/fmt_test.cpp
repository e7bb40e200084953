/*
 * Checks how the format string of a display attribute is read, recorded and written back as
 * tokens, mostly by running tables of inputs through one loop per test. The lowest tests drive the
 * argument readers, the format walker and the two cursor functions directly. The later ones go
 * through Model, which parses a whole Rust item and builds its Input, and Written, which prints
 * the resulting Display and cuts the tokens into literal and arguments. Spans made on the way can
 * be resolved only with the SpanTable that was passed in when the display was recorded, so Model
 * keeps that table next to the input.
 */
#include "fmt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "ast.hpp"
#include "expand.hpp"
#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::Source;

// ---------------------------------------------------------------------------
// Explicit named arguments

// The names in sorted order.
std::string names(const FmtArguments& a) {
  // Sorting makes the result independent of the order in which the names are held, so the tables
  // list their names alphabetically, separated by one space.
  std::vector<std::string> sorted;
  for (Str n : a.named) sorted.emplace_back(n.data(), n.size());
  std::sort(sorted.begin(), sorted.end());
  std::string out;
  for (const std::string& n : sorted) out += (out.empty() ? "" : " ") + n;
  return out;
}

// One argument list as it stands after the format literal, so a well-formed one starts with a
// comma, and the names that must be found in it.
struct Named {
  std::string_view args, named;
  bool exact;  // the exact reading succeeds (else the lenient one answers)
};
// Only a single `=` right after a top-level name counts. `, a == b` names nothing, `, a = b = c`
// names just `a` because the second `=` belongs to the value, and the comma in `|a, b| a + b`
// separates closure parameters, so that row yields `x y`. A name given twice is reported once.
constexpr Named kNamed[] = {
    {"", "", true},
    {", a = 1, b", "a", true},
    {", a, b = x + 1, c = f(y, z)", "b c", true},
    {", a == b", "", true},
    {", a = 1,", "a", true},
    {", type = 1", "type", true},
    {", r#type = 1", "r#type", true},
    {", a = b = c", "a", true},
    {", x = |a, b| a + b, y = 2", "x y", true},
    {", a = match v { _ => 1 }, b = if c { d } else { e }, c = 3", "a b c", true},
    {", a = x as u8, b = &mut y", "a b", true},
    {", (a = 1), [b = 2], f(c = 3)", "", true},
    {", a = 1, a = 2", "a", true},
    // Unreadable arguments: every top-level `, name =` still counts, also
    // after the unreadable one; nothing inside a group does.
    {", a = x y, b = 2, c = f(d = 3)", "a b c", false},
    {", a = if x, b = 2", "a b", false},
    {", a = 1 b = 2", "a", false},
    {", a = 1, b == 2 c, d = (e = 4)", "a d", false},
    {"\"b\"", "", false},
    {"a = 1", "", false},
    {", , a = 1", "a", false},
    {", a =", "a", false},
};

// Each row is read twice: once through the entry that falls back to the lenient reading, which
// must give the names whatever happens, and once through the exact reading alone, which shows
// which of the two answered.
TEST(FmtNamedArgs, ExactThenLenient) {
  for (const Named& c : kNamed) {
    Source src(c.args);
    ParseStream in = ParseStream::of(src.tokens());
    FmtArguments got = explicit_named_args(in);
    EXPECT_EQ(names(got), c.named) << c.args;
    // The stream has to be used up even when the arguments are unreadable, so the fallback must
    // consume whatever the exact reading could not.
    EXPECT_TRUE(in.empty()) << c.args;

    // Reading consumes a stream, so the exact attempt needs a new one over the same tokens.
    ParseStream exact = ParseStream::of(src.tokens());
    EXPECT_EQ(bool(try_explicit_named_args(exact)), c.exact) << c.args;
  }
}

// Calls the fallback directly, since through explicit_named_args it answers only for input the
// exact reading rejects. Here `b == 2` is a comparison, `d = 3` sits inside a group and `g` has no
// `=`, which leaves `a`, `c` and `e`; the stray `f` after `e=4` does no harm.
TEST(FmtNamedArgs, LenientReadingOnItsOwn) {
  Source src(", a = 1, b == 2, c = { d = 3 }, e=4 f, g");
  ParseStream in = ParseStream::of(src.tokens());
  EXPECT_EQ(names(fallback_explicit_named_args(in)), "a c e");
  EXPECT_TRUE(in.empty());
}

TEST(FmtNamedArgs, NoFullExpressionParser) { EXPECT_FALSE(is_parser_full()); }

// ---------------------------------------------------------------------------
// Walking a format string

// The pieces as one line: `"text"`, `<kind:argument|options|end>` (kind n:
// next, i: index, with its value after `=`, a: name; end `-` when no `}`
// follows), `!at` for a malformed tail. A placeholder whose argument is
// `stop` ends the walk.
class Recorder final : public FmtHandler {
 public:
  // Events are appended and never cleared, so each case needs its own Recorder.
  std::string out;
  void on_text(Str run) override { out += "\"" + std::string(run.data(), run.size()) + "\""; }
  bool on_placeholder(const FmtPlaceholder& p) override {
    // Indexed by the numeric value of `p.arg`, so the letters must stay in the order of the
    // enumerators of Arg.
    static constexpr char kKinds[] = {'n', 'i', 'a'};
    out += std::string("<") + kKinds[static_cast<int>(p.arg)] + ":" + std::string(p.text.data(), p.text.size());
    if (p.arg == FmtPlaceholder::Arg::Index) out += "=" + std::to_string(p.index);
    out += "|" + std::string(p.options.data(), p.options.size()) + "|" +
           (p.end == Str::npos ? std::string("-") : std::to_string(p.end)) + ">";
    // The placeholder is recorded before the walk is told to end, which is why `a {stop} {b}`
    // still shows `stop` but neither the space after it nor `b`.
    return p.text != "stop";
  }
  // The position is the byte offset of the `{` that opens the bad placeholder: in `{0}
  // {4294967296}` the first placeholder takes bytes 0 to 2 and the space byte 3, so 4 is reported.
  void on_malformed(std::size_t at) override { out += "!" + std::to_string(at); }
};

TEST(FmtWalk, Pieces) {
  struct Case {
    std::string_view in, events;
  };
  // The number before `>` is the byte offset of the closing `}`, such as 8 in `{0:>8.3?}`. Doubled
  // braces stay doubled inside a text run. An index must fit 32 bits: 4294967295 is the largest
  // accepted, and one more makes the tail malformed. Leading zeros are kept in the text but not in
  // the value, so `{007:?}` gives `007=7`.
  constexpr Case kCases[] = {
      {"", ""},
      {"invalid header", R"("invalid header")"},
      {"a {{b}} } c", R"("a {{b}} } c")"},
      {"{}", "<n:||1>"},
      {"{:?}{}", "<n:|:?|3><n:||5>"},
      {"x {0} y", R"("x "<i:0=0||4>" y")"},
      {"{007:?}", "<i:007=7|:?|6>"},
      {"{0:>8.3?}", "<i:0=0|:>8.3?|8>"},
      {"{1:#x} {a:e}", R"(<i:1=1|:#x|5>" "<a:a|:e|11>)"},
      {"{r#type}", "<a:r#type||7>"},
      {"{type:x?}", "<a:type|:x?|8>"},
      {"{_}{_0}", "<a:_||2><a:_0||6>"},
      {"{{{0}}}", R"("{{"<i:0=0||4>"}}")"},
      {"{4294967295}", "<i:4294967295=4294967295||11>"},
      // A `}` as fill closes the placeholder early; the rest is text.
      {"{a:}<5}", R"(<a:a|:|3>"<5}")"},
      // A `{` in the options: the walk reads on from the argument.
      {"{a:{<5}", R"(<a:a|:{<5|6>":"<n:|<5|6>)"},
      {"{x:{y}}", R"(<a:x|:{y|5>":"<a:y||5>"}")"},
      // No `}` follows: the placeholder has no end, the walk goes on.
      {"{a", "<a:a||->"},
      {"{a b {c", R"(<a:a| b {c|->" b "<a:c||->)"},
      {"{a.b}", "<a:a|.b|4>"},
      // Malformed tails.
      {"abc {", R"("abc "!4)"},
      {"{", "!0"},
      {"{0} {4294967296}", R"(<i:0=0||2>" "!4)"},
      {"{r#}", "!0"},
      {"{a} {r#1}", R"(<a:a||2>" "!4)"},
      {"{r#self}", "!0"},
      {"{r#_} {x}", "!0"},
      // The handler ends the walk.
      {"a {stop} {b}", R"("a "<a:stop||7>)"},
  };
  for (const Case& c : kCases) {
    Recorder r;
    walk_format(c.in, r);
    EXPECT_EQ(r.out, c.events) << c.in;
  }
}

// ---------------------------------------------------------------------------
// take_int and take_ident

TEST(FmtShorthand, TakeInt) {
  struct Case {
    std::string_view in, taken, rest;
  };
  // The cursor moves past the digits only and the text is returned unconverted, so `007` keeps its
  // zeros. Without a leading digit the result is empty and the cursor stays where it was.
  constexpr Case kCases[] = {{"123abc}", "123", "abc}"}, {"7", "7", ""}, {"007:?}", "007", ":?}"}, {"x", "", "x"}};
  for (const Case& c : kCases) {
    Str cursor = c.in;
    EXPECT_EQ(take_int(cursor), c.taken) << c.in;
    EXPECT_EQ(cursor, c.rest) << c.in;
  }
}

TEST(FmtShorthand, TakeIdent) {
  struct Case {
    std::string_view in;
    std::optional<std::string_view> taken;
    std::string_view rest;
  };
  // `r#` starts a raw identifier only when a usable name follows. `rust` is therefore an ordinary
  // name, `r#r#x` stops after `r#r`, and `r#self`, `r#Self`, `r#super`, `r#crate` and `r#_` are
  // refused because Rust has no raw form of them. Without the prefix, `_` and keywords such as
  // `type` are taken.
  const Case kCases[] = {
      {"abc}", "abc", "}"},       {"r#type:?}", "r#type", ":?}"}, {"_0 x", "_0", " x"},
      {"a_b9", "a_b9", ""},       {"r", "r", ""},                 {"rust}", "rust", "}"},
      {"r#_x}", "r#_x", "}"},     {"r#r#x", "r#r", "#x"},         {"type", "type", ""},
      {"_", "_", ""},             {"a.b}", "a", ".b}"},           {"r#", std::nullopt, ""},
      {"r#}", std::nullopt, "}"}, {"r#1}", std::nullopt, "}"},    {"r#self}", std::nullopt, "}"},
      {"r#Self", std::nullopt, ""}, {"r#super", std::nullopt, ""}, {"r#crate", std::nullopt, ""},
      {"r#_}", std::nullopt, "}"}, {"9a", std::nullopt, ""},      {"}", std::nullopt, "}"},
  };
  for (const Case& c : kCases) {
    Str cursor = c.in;
    const Optional<Str> taken = take_ident(cursor);
    EXPECT_EQ(taken.has_value(), c.taken.has_value()) << c.in;
    // The expectation above does not end the test when it fails, so both sides are checked again
    // before they are dereferenced.
    if (taken && c.taken) {
      EXPECT_EQ(*taken, *c.taken) << c.in;
    }
    // The cursor is compared only after a successful take; where it stands after a refusal is left
    // open.
    if (c.taken) {
      EXPECT_EQ(cursor, c.rest) << c.in;
    }
  }
}

// ---------------------------------------------------------------------------
// The record of a format string, through the model that makes it and the
// tokens written from it

struct Model {
  // Members are initialised in declaration order: `item` is parsed from the tokens of `src`, so
  // `src` has to come first.
  Source src;
  Expected<syntax::DeriveInput> item;
  SpanTable spans;
  std::optional<Expected<Input>> input;
  // Expectations in a constructor can record a failure but not stop the test. A caller that may
  // get a bad item must check both `input` and `*input` before it uses the accessors.
  explicit Model(std::string_view text) : src(text), item(syntax::parse_derive_input(src.tokens())) {
    EXPECT_TRUE(item) << text;
    if (item) input.emplace(Input::from_parsed(*item, spans));
    // Two levels can fail: the optional is empty when the item did not parse, and the Expected
    // inside it holds an error when the parsed item was rejected.
    EXPECT_TRUE(input && *input) << text;
  }
  // Requires a model that was built successfully from a struct carrying a display attribute;
  // nothing is checked on the way. The next accessor needs an enum in the same way.
  const Display& display() const { return *(**input).struct_item->attrs.display; }
  const Enum& enumeration() const { return *(**input).enum_item; }
};

// A display attribute as written out: the format literal and the arguments
// after it.
struct Written {
  // All three members come from one call of display_to_tokens, so the tests can look at the
  // literal and the arguments without counting the fixed tokens around them.
  TokenStream tokens;
  Token format;
  TokenStream args;
  Written(TextPool& pool, const Display& d) : tokens(pool), args(pool) {
    display_to_tokens(tokens, d);
    // `::core::write!(__formatter, #format #args)` or `__formatter.write_str(#format)`
    const std::size_t at = d.needs_formatting ? 10 : 4;
    // Ten tokens stand before the literal in the macro form, because each `::` is two of them, and
    // four in the `write_str` form. If display_to_tokens changes its fixed tokens, these offsets
    // must change too.
    format = tokens.toks[at];
    // Starts after the literal and leaves out the closing parenthesis. For a plain `write_str`
    // call of six tokens both ends are index 5, so the range is empty.
    args.append(TokenRange{tokens.toks.data() + at + 1, tokens.toks.data() + tokens.size() - 1});
  }
  // The literal was copied out of `tokens`, but its text can be looked up through `args` because
  // both streams use the same pool.
  std::string format_text() const { return std::string(args.text(format).data(), args.text(format).size()); }
};

std::string traits(const Display& d) {
  // Must follow the order of the Trait enumerators, whose value is the index.
  static constexpr std::string_view kNames[] = {"Debug",    "Display", "Octal",    "LowerHex", "UpperHex",
                                                "Pointer",  "Binary",  "LowerExp", "UpperExp"};
  std::string out;
  // Nothing is sorted or merged here, so the record itself has to be ordered and free of repeats:
  // `{1} {0:x}` must give `0 LowerHex, 1 Display`, and `{00} {000}` just one `0 Display`.
  for (const FieldTrait& ft : d.field_traits)
    out += (out.empty() ? "" : ", ") + std::to_string(ft.field) + " " +
           std::string(kNames[static_cast<std::size_t>(ft.trait)]);
  return out;
}

// An item and everything its display must hold: the rewritten literal, the arguments after it, the
// two flags and the traits asked of each field.
struct Shorthand {
  std::string_view item, format, args;
  bool needs_formatting, uses_as_display;
  std::string_view traits;
};
// A field gets `.as_display()` only if every use of it is a bare `{name}`: `{var:?} {var}` and
// `{2:>8}` pass the binding itself. An explicit `var = other` stops the appended argument, yet the
// trait is still recorded. An index without a field, like `{1}` on a one-field struct, is left
// alone, while an unknown name is appended as `x = x`. `{type}` does not match the field `r#type`;
// `{r#type}` does and is spelled `r_type`, since a format string cannot hold a raw name.
constexpr Shorthand kShorthand[] = {
    {R"(#[error("invalid header")] struct E;)", R"("invalid header")", "", false, false, ""},
    {R"(#[error("invalid header {expected}, found {found:?}")] struct E { expected: u8, found: u8 })",
     R"("invalid header {expected}, found {found:?}")", ", expected = expected.as_display(), found = found", true,
     true, "0 Display, 1 Debug"},
    {R"(#[error("code {0}")] struct E(u8);)", R"("code {_0}")", ", _0 = _0.as_display()", true, true, "0 Display"},
    {R"(#[error("io failed: {0}")] struct E(#[from] std::io::Error);)", R"("io failed: {_0}")",
     ", _0 = _0.as_display()", true, true, "0 Display"},
    {R"(#[error("{{var}}")] struct E { var: u8 })", R"("{{var}}")", "", true, false, ""},
    {R"(#[error("{{{0}}}")] struct E(u8);)", R"("{{{_0}}}")", ", _0 = _0.as_display()", true, true, "0 Display"},
    {R"(#[error("a } b")] struct E;)", R"("a } b")", "", true, false, ""},
    {R"(#[error("{}", x)] struct E(u8);)", R"("{}")", ", x", true, false, ""},
    {R"(#[error("{:?}", x)] struct E(u8);)", R"("{:?}")", ", x", true, false, ""},
    {R"(#[error("{1}")] struct E(u8);)", R"("{1}")", "", true, false, ""},
    {R"(#[error("{4294967295}")] struct E(u8);)", R"("{4294967295}")", "", true, false, ""},
    {R"(#[error("{0:?}")] struct E(u8);)", R"("{_0:?}")", ", _0 = _0", true, false, "0 Debug"},
    {R"(#[error("{00} {000}")] struct E(u8);)", R"("{_0} {_0}")", ", _0 = _0.as_display()", true, true, "0 Display"},
    {R"(#[error("{01}")] struct E(u8, u8);)", R"("{_1}")", ", _1 = _1.as_display()", true, true, "1 Display"},
    {R"(#[error("{1} {0:x}")] struct E(u8, u8);)", R"("{_1} {_0:x}")", ", _1 = _1.as_display(), _0 = _0", true,
     true, "0 LowerHex, 1 Display"},
    {R"(#[error("{r#type}")] struct E { r#type: u8 })", R"("{r_type}")", ", r_type = r#type.as_display()", true, true,
     "0 Display"},
    {R"(#[error("{type}")] struct E { r#type: u8 })", R"("{type}")", ", type = type", true, false, ""},
    {R"(#[error("{var} {var}")] struct E { var: u8 })", R"("{var} {var}")", ", var = var.as_display()", true, true,
     "0 Display"},
    {R"(#[error("{var:?} {var}")] struct E { var: u8 })", R"("{var:?} {var}")", ", var = var", true, false,
     "0 Debug, 0 Display"},
    {R"(#[error("{var}", var = other)] struct E { var: u8 })", R"("{var}")", ", var = other", true, false,
     "0 Display"},
    {R"(#[error("{var}", var = x y)] struct E { var: u8 })", R"("{var}")", ", var = x y", true, false, "0 Display"},
    {R"(#[error("{r#type}", r_type = 1)] struct E { r#type: u8 })", R"("{r_type}")", ", r_type = 1", true, false,
     "0 Display"},
    {R"(#[error("{x}")] struct E { a: u8 })", R"("{x}")", ", x = x", true, false, ""},
    {R"(#[error("{x:?}")] struct E { a: u8 })", R"("{x:?}")", ", x = x", true, false, ""},
    {R"(#[error("{a} {b}", c,)] struct E { a: u8, b: u8 })", R"("{a} {b}")",
     ", c, a = a.as_display(), b = b.as_display()", true, true, "0 Display, 1 Display"},
    {R"(#[error("{} {0}", .0)] struct E(u8);)", R"("{} {_0}")", ", _0, _0 = _0.as_display()", true, true,
     "0 Display"},
    {R"(#[error("{0:#x} {1:x?} {2:>8} {3:.3} {4:o} {5:X} {6:p} {7:b} {8:e} {9:E}")]
        struct E(u8, u8, u8, u8, u8, u8, u8, u8, u8, u8);)",
     R"("{_0:#x} {_1:x?} {_2:>8} {_3:.3} {_4:o} {_5:X} {_6:p} {_7:b} {_8:e} {_9:E}")",
     ", _0 = _0, _1 = _1, _2 = _2, _3 = _3, _4 = _4, _5 = _5, _6 = _6, _7 = _7, _8 = _8, _9 = _9", true, false,
     "0 LowerHex, 1 Debug, 2 Display, 3 Display, 4 Octal, 5 UpperHex, 6 Pointer, 7 Binary, 8 LowerExp, 9 UpperExp"},
    // The string's value counts, not its spelling; the new literal is a plain one.
    {R"(#[error(r#"{0} "q""#)] struct E(u8);)", R"("{_0} \"q\"")", ", _0 = _0.as_display()", true, true,
     "0 Display"},
    {R"(#[error("\u{7b}0}\n")] struct E(u8);)", R"("{_0}\n")", ", _0 = _0.as_display()", true, true, "0 Display"},
    {R"(#[error(r"{a}")] struct E { a: u8 })", R"("{a}")", ", a = a.as_display()", true, true, "0 Display"},
    {R"(#[error("{a}\"")] struct E { a: u8 })", R"("{a}\"")", ", a = a.as_display()", true, true, "0 Display"},
    {"#[error(\"{a}\tb\")] struct E { a: u8 }", R"("{a}\tb")", ", a = a.as_display()", true, true, "0 Display"},
    // Malformed: everything stays as it was (only needs_formatting may change).
    {R"(#[error("{var")] struct E { var: u8 })", R"("{var")", "", true, false, ""},
    {R"(#[error("{a} {var")] struct E { a: u8, var: u8 })", R"("{a} {var")", "", true, false, ""},
    {R"(#[error("abc {")] struct E;)", R"("abc {")", "", true, false, ""},
    {R"(#[error("{0} {4294967296}")] struct E(u8);)", R"("{0} {4294967296}")", "", true, false, ""},
    {R"(#[error("{r#}")] struct E;)", R"("{r#}")", "", true, false, ""},
    {R"(#[error("{a} {r#1}")] struct E { a: u8 })", R"("{a} {r#1}")", "", true, false, ""},
    {R"(#[error("{r#self}")] struct E;)", R"("{r#self}")", "", true, false, ""},
    {R"(#[error("{r#_}", x)] struct E;)", R"("{r#_}")", ", x", true, false, ""},
    // Not a plain decodable string: untouched.
    {R"(#[error("{0}"suffix)] struct E(u8);)", R"("{0}"suffix)", "", false, false, ""},
    {R"(#[error("\q{0}")] struct E(u8);)", R"("\q{0}")", "", false, false, ""},
};

TEST(FmtShorthand, Rewrites) {
  for (const Shorthand& c : kShorthand) {
    Model m(c.item);
    // The constructor has already reported the failure; going on would dereference an empty input.
    if (!m.input || !*m.input) continue;
    const Display& d = m.display();
    const Written w(m.src.pool(), d);
    EXPECT_EQ(w.format_text(), c.format) << c.item;
    EXPECT_EQ(loose(w.args), canon(c.args)) << c.item;
    EXPECT_EQ(d.needs_formatting, c.needs_formatting) << c.item;
    EXPECT_EQ(d.uses_as_display, c.uses_as_display) << c.item;
    EXPECT_EQ(traits(d), c.traits) << c.item;
  }
}

// Every appended token carries the literal's span, and so does the new
// literal; the tokens that were there keep theirs.
TEST(FmtShorthand, AppendedTokensTakeTheLiteralSpan) {
  // `{0x}` reads as index 0 followed by `x`. The struct has no positional field, so it stays as
  // written and only `a` is appended.
  Model m(R"(#[error("{a} {0x}", x)] struct E { a: u8 })");
  const Written d(m.src.pool(), m.display());
  const std::string lit = R"("{a} {0x}")";
  EXPECT_EQ(m.src.text_of(d.format.span), lit);
  // The literal reads the same as before, but it is a newly made token and so is not marked
  // verbatim.
  EXPECT_FALSE(d.format.verbatim());
  ASSERT_EQ(loose(d.args), canon(", x, a = a.as_display()"));
  EXPECT_EQ(m.src.text_of(d.args.toks[0].span), ",");
  EXPECT_EQ(m.src.text_of(d.args.toks[1].span), "x");
  // Tokens 0 and 1 are the user's own `, x`; everything from index 2 on was appended.
  for (std::size_t i = 2; i < d.args.size(); ++i) {
    const Token& t = d.args.toks[i];
    EXPECT_EQ(m.src.text_of(m.spans.location(t.span)), lit) << i;
    EXPECT_FALSE(t.verbatim()) << i;
    // A group has separate spans for its opening and closing delimiter, and both must point at the
    // literal.
    if (t.is_open()) {
      EXPECT_EQ(m.src.text_of(m.spans.location(open_span(&t))), lit);
      EXPECT_EQ(m.src.text_of(m.spans.location(close_span(&t))), lit);
    }
    if (t.kind == Kind::Punct) {
      EXPECT_FALSE(t.joint()) << i;
    }
  }
  // The group is well formed.
  EXPECT_EQ(d.args.toks[d.args.size() - 2].skip(), 1u);
}

// The enum's attribute is inherited and resolved anew for each variant. In `A(u8)` the `{0}`
// becomes `{_0}` and `x` is an unknown name; in `B { x }` it is the other way round. Both record
// `0 Display`, but the 0 means a different field in each.
TEST(FmtShorthand, EveryVariantExpandsAgainstItsOwnFields) {
  Model m(R"(#[error("{0} {x}")] enum E { A(u8), B { x: u8 }, #[error("{0:?}")] C(u8), #[error(transparent)] D(u8) })");
  const Enum& e = m.enumeration();
  ASSERT_EQ(e.variants.size(), 4u);
  const Written a(m.src.pool(), *e.variants[0].attrs.display);
  EXPECT_EQ(a.format_text(), R"("{_0} {x}")");
  EXPECT_EQ(loose(a.args), canon(", _0 = _0.as_display(), x = x"));
  EXPECT_EQ(traits(*e.variants[0].attrs.display), "0 Display");
  const Written b(m.src.pool(), *e.variants[1].attrs.display);
  EXPECT_EQ(b.format_text(), R"("{0} {x}")");
  EXPECT_EQ(loose(b.args), canon(", x = x.as_display()"));
  EXPECT_EQ(traits(*e.variants[1].attrs.display), "0 Display");
  const Written c(m.src.pool(), *e.variants[2].attrs.display);
  EXPECT_EQ(loose(c.args), canon(", _0 = _0"));
  EXPECT_EQ(traits(*e.variants[2].attrs.display), "0 Debug");
  // The variant with its own transparent attribute still inherits the display.
  ASSERT_TRUE(e.variants[3].attrs.display);
  // The enum's own display attribute stays as written, with nothing recorded.
  const Written own(m.src.pool(), *e.attrs.display);
  EXPECT_EQ(own.format_text(), R"("{0} {x}")");
  EXPECT_TRUE(own.args.empty());
  // Recording happens on the copies held by the variants; the enum has no fields of its own to
  // resolve names against.
  EXPECT_FALSE(e.attrs.display->rewritten);
}

// A value that names a field is placed at the format string but resolves
// where the field's binding does, so a format string or a shorthand written
// in another macro context than the fields still finds them.
TEST(FmtShorthand, FieldValuesResolveAtTheirBindings) {
  auto where = [](const Model& m, Span s) {
    // A made span carries an index into the pair table once the kMadeSpan bit is masked off. Any
    // other span is both placed and resolved at itself.
    SpanPair p = is_made(s) ? m.spans.pairs()[s.id & ~kMadeSpan] : SpanPair{s, s};
    return m.src.text_of(p.at) + " @ " + m.src.text_of(p.resolved);
  };
  {
    Model m(R"(#[error("{a} {b} {}", .a)] struct E { a: u8 })");
    const Written w(m.src.pool(), m.display());
    const TokenStream& args = w.args;
    ASSERT_EQ(loose(args), canon(", a, a = a.as_display(), b = b"));
    EXPECT_EQ(where(m, args.toks[1].span), "a @ a");            // `.a`, at its `a`
    // Counting `, a , a = a . as_display ( ) , b = b` from 0, the values after the two `=` are
    // tokens 5 and 13. Token 5 sits at the literal but resolves at the field; `b` matches no
    // field, so both halves are the literal.
    EXPECT_EQ(where(m, args.toks[5].span), R"("{a} {b} {}" @ a)");  // `{a}`'s value
    EXPECT_EQ(where(m, args.toks[13].span), R"("{a} {b} {}" @ "{a} {b} {}")");  // no field
  }
  {
    // A named field that reads like a positional binding's name.
    Model m(R"(#[error("{}", ._1x)] struct E { _1x: u8 })");
    const Written w(m.src.pool(), m.display());
    const TokenStream& args = w.args;
    ASSERT_EQ(loose(args), canon(", _1x"));
    // Being a made span is the point here: the printed text is `_1x` on both sides, so the next
    // check alone could not tell the shorthand from the field declaration.
    EXPECT_TRUE(is_made(args.toks[1].span));  // at `._1x`, resolved at the field
    EXPECT_EQ(where(m, args.toks[1].span), "_1x @ _1x");
  }
  {
    // Positional bindings are placed at the format string already.
    Model m(R"(#[error("{0} {}", .0)] struct E(u8);)");
    const Written w(m.src.pool(), m.display());
    const TokenStream& args = w.args;
    ASSERT_EQ(loose(args), canon(", _0, _0 = _0.as_display()"));
    EXPECT_EQ(where(m, args.toks[1].span), R"(0 @ "{0} {}")");
    EXPECT_EQ(where(m, args.toks[5].span), R"("{0} {}" @ "{0} {}")");
  }
}

// A display and a field list built by hand, without a parsed item.
TEST(FmtShorthand, ExpandsAHandBuiltDisplay) {
  // Declared first so that it outlives the streams built on it.
  TextPool pool;
  Display d;
  d.args = TokenStream(pool);
  // The token text of a literal includes its quotes, hence the inner pair in the raw string. Span
  // 7 is an arbitrary mark that is looked for again below.
  d.format = d.args.make(Kind::Literal, R"("{0}{1}{first}")", Span{7});
  FieldsByMember fields(2);
  fields.add("first", 0, kCallSite);
  fields.add("", 1, kCallSite);
  SpanTable spans;
  record_format(d, fields, spans);
  const Written w(pool, d);
  // Field 0 has a name, so `{0}` does not refer to it and stays, while the positional field 1
  // turns `{1}` into `{_1}`.
  EXPECT_EQ(w.format_text(), R"("{0}{_1}{first}")");
  EXPECT_EQ(loose(w.args), canon(", _1 = _1.as_display(), first = first.as_display()"));
  for (const Token& t : w.args.toks) EXPECT_EQ(spans.location(t.span), Span{7});
  EXPECT_EQ(traits(d), "0 Display, 1 Display");
}

// Recording a format string and writing it out is linear in the text: ten
// times the text takes about ten times as long (a quadratic pass would take
// a hundred times).
TEST(FmtShorthand, LinearInTextLength) {
  TextPool names;
  auto fields_named = [&names](int n) {
    FieldsByMember f(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::string name = "f" + std::to_string(i);
      // The name is copied into the outer pool first, so the map does not depend on the string
      // that dies at the end of each round.
      f.add(names.get(names.add(name), static_cast<std::uint32_t>(name.size())), 0, kCallSite);
    }
    return f;
  };
  const FieldsByMember fields = fields_named(100);
  // Distinct names (each appended), references to fields, and references
  // whose closing `}` is far away (only at the very end).
  auto text_of_size = [](std::size_t kb, int shape) {
    // Shape 0 mixes 100 known fields with names that are all different, so the appended arguments
    // grow with the text. Shape 1 repeats the four bytes `{f1 ` with a single `}` at the very end:
    // at 100 KB that is 25,600 placeholders, and searching for the brace from each one anew would
    // be quadratic.
    std::string s = "\"";
    for (int i = 0; s.size() < kb * 1024; ++i) {
      if (shape == 0) s += "x" + std::to_string(i) + " {f" + std::to_string(i % 100) + ":?} {n" + std::to_string(i) + "} ";
      else s += "{f1 ";
    }
    return s + "}\"";
  };
  for (int shape : {0, 1}) {
    auto time = [&](std::size_t kb) {
      const std::string lit = text_of_size(kb, shape);
      double best = 1e30;
      // The fastest of three runs is kept, since other load on the machine can only make a run
      // slower.
      for (int run = 0; run < 3; ++run) {
        TextPool pool;
        Display d;
        d.args = TokenStream(pool);
        d.format = d.args.make(Kind::Literal, lit, kCallSite);
        SpanTable spans;
        TokenStream out(pool);
        // Only recording and writing are timed; the pool, the literal and the tables are built
        // anew for each run, outside the clock.
        auto t0 = std::chrono::steady_clock::now();
        record_format(d, fields, spans);
        display_to_tokens(out, d);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        EXPECT_FALSE(d.fmt_args.empty());
      }
      return best;
    };
    double small = time(10), large = time(100);
    // The factor 30 lies between the 10 of a linear pass and the 100 of a quadratic one, and the 2
    // ms absorb noise on very short times. With 0.1 ms for the small text the limit is 5 ms: a
    // linear pass needs about 1 ms, a quadratic one about 10.
    EXPECT_LT(large, 30 * small + 0.002) << "shape " << shape << ": " << small << "s vs " << large << "s";
  }
}

// ---------------------------------------------------------------------------
// The tokens of a display attribute and of a trait

TEST(FmtDisplayTokens, WriteStrOrWriteMacro) {
  struct Case {
    std::string_view item, tokens;
  };
  // `write_str` is used only when there is nothing to format and no argument; a trailing comma
  // alone does not count as one. Doubled braces need the macro because `write_str` would print
  // both of each pair.
  constexpr Case kCases[] = {
      {R"(#[error("invalid header")] struct E;)", R"(__formatter.write_str("invalid header"))"},
      {R"(#[error("x", )] struct E;)", R"(__formatter.write_str("x"))"},
      {R"(#[error("invalid header {expected}")] struct E { expected: u8 })",
       R"(::core::write!(__formatter, "invalid header {expected}", expected = expected.as_display()))"},
      {R"(#[error("{{literal braces}}")] struct E;)", R"(::core::write!(__formatter, "{{literal braces}}"))"},
      {R"(#[error("a } b")] struct E;)", R"(::core::write!(__formatter, "a } b"))"},
      {R"(#[error("{}", x)] struct E;)", R"(::core::write!(__formatter, "{}", x))"},
      {R"(#[error("x", y)] struct E;)", R"(::core::write!(__formatter, "x", y))"},
      {R"(#[error("{0:?}")] struct E(u8);)", R"(::core::write!(__formatter, "{_0:?}", _0 = _0))"},
  };
  for (const Case& c : kCases) {
    Model m(c.item);
    if (!m.input || !*m.input) continue;
    TokenStream out(m.src.pool());
    display_to_tokens(out, m.display());
    // The expected text is lexed and sent through the same printer, so the layout of the table
    // does not matter.
    EXPECT_EQ(print(out), print(lex(c.tokens).tokens)) << c.item;
  }
}

TEST(FmtDisplayTokens, SpansOfTheDisplayTokens) {
  Model m(R"(#[error("{}", x)] struct E;)");
  TokenStream out(m.src.pool());
  display_to_tokens(out, m.display());
  ASSERT_EQ(loose(out), canon(R"(::core::write!(__formatter, "{}", x))"));
  // `: : core : : write ! ( __formatter ,` then the literal and the arguments.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(out.toks[i].span, kCallSite) << i;
  EXPECT_EQ(m.src.text_of(out.toks[10].span), R"("{}")");
  EXPECT_EQ(m.src.text_of(out.toks[11].span), ",");
  EXPECT_EQ(m.src.text_of(out.toks[12].span), "x");
  // The closing parenthesis belongs to the generated call, so it has the call-site span although
  // the tokens just before it are the user's.
  EXPECT_EQ(out.toks.back().span, kCallSite);

  Model plain(R"(#[error("plain")] struct E;)");
  TokenStream p(plain.src.pool());
  display_to_tokens(p, plain.display());
  ASSERT_EQ(p.size(), 6u);  // __formatter . write_str ( "plain" )
  // Index 4 is left out because it is the literal, which keeps the user's span.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u}) EXPECT_EQ(p.toks[i].span, kCallSite) << i;
  EXPECT_EQ(plain.src.text_of(p.toks[4].span), R"("plain")");
}

TEST(FmtDisplayTokens, EveryTraitPrintsItsOwnPath) {
  // Listed in the order of the Trait enumerators, because the loop casts each index to a Trait. A
  // new or moved enumerator needs the same change here and in the names used by `traits`.
  constexpr std::string_view kPaths[] = {
      "::core::fmt::Debug",   "::core::fmt::Display", "::core::fmt::Octal",
      "::core::fmt::LowerHex", "::core::fmt::UpperHex", "::core::fmt::Pointer",
      "::core::fmt::Binary",  "::core::fmt::LowerExp", "::core::fmt::UpperExp"};
  for (std::size_t i = 0; i < std::size(kPaths); ++i) {
    TextPool pool;
    TokenStream out(pool);
    trait_to_tokens(static_cast<Trait>(i), out);
    EXPECT_EQ(print(out), print(lex(kPaths[i]).tokens)) << kPaths[i];
    for (const Token& t : out.toks) EXPECT_EQ(t.span, kCallSite);
  }
}

}  // namespace
}  // namespace varrow
