/*
 * Runs Rust item text through lexing, parsing, model building and validation, and compares the
 * resulting message and the source text under its span with tables of expected answers. The table
 * tests share one path: `expect_all` hands each item to `check`, which stops at the first stage
 * that fails and returns its message and place. Accepted items go through `check` too, but expect
 * an empty message. The last test instead sends generated combinations of attributes through
 * `run_derive`, so it also covers printing, and asks only that an error be one of a known set and
 * lie inside the item.
 */
#include "valid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::said;
using test::Source;

// The messages by id, without `Msg::`.
using enum Msg;

// What validation says about an item that builds: no message, or the
// message and the source text its error spans.
struct Verdict {
  // Both are owned copies, because the token source they are read from is local to `check`. Both
  // stay empty when the item is valid.
  std::string message, at;
};

// Each stage borrows from the one before, so the source, the parsed item and the span table are
// locals that outlive the model and the status read from it.
Verdict check(std::string_view text) {
  Source src(text);
  auto item = syntax::parse_derive_input(src.tokens());
  // The `parse: ` prefix, like `model: ` below, keeps an error from an earlier stage from passing
  // for a validation message. A case that expects `DuplicateFrom` therefore fails if its item
  // never reaches `validate`, and the output names the stage that stopped it.
  if (!item) return {"parse: " + str(item.error().message), src.text_of(item.error())};
  SpanTable spans;
  auto input = Input::from_parsed(*item, spans);
  if (!input) return {"model: " + str(input.error().message), src.text_of(input.error())};
  auto status = validate(*input);
  // A status that tests true is success, so the empty verdict is what `ValidItems` looks for.
  if (status) return {};
  return {str(status.error().message), src.text_of(status.error())};
}

struct Case {
  std::string_view item;
  Msg message;
  // The exact source text under the error span, with comments and inner spacing kept, since
  // `text_of` cuts it out of the original text instead of printing tokens.
  std::string_view at;
};

// Uses non-fatal expectations and prints the item with each, so one wrong case doesn't hide the
// others in its table.
void expect_all(std::span<const Case> cases) {
  for (const Case& c : cases) {
    Verdict v = check(c.item);
    EXPECT_EQ(v.message, said(c.message)) << c.item;
    // Places are compared as text, not as offsets. To tell two similar elements apart, an item has
    // to spell them differently, as `#[error("1")]` and `#[error("2")]` do in a later table.
    EXPECT_EQ(v.at, c.at) << c.item;
  }
}

// A bare `#[from]`, `#[source]` or `#[backtrace]` is refused on a struct, an enum or a variant.
// The form matters: `ValidItems` accepts `#[from(x)]` and `#[from = "y"]` on a struct.
TEST(Validate, AttributesThatBelongOnAField) {
  constexpr Case kCases[] = {
      {"#[error(\"x\")] #[from] struct S(E);", FromNotExpectedHere, "#[from]"},
      {"#[source] struct S { a: E }", SourceNotExpectedHere, "#[source]"},
      {"#[backtrace] struct S;", BacktraceNotExpectedHere, "#[backtrace]"},
      // Checked in the order from, source, backtrace, whatever the order written.
      {"#[backtrace] #[source] #[from] struct S;", FromNotExpectedHere, "#[from]"},
      {"#[backtrace] #[source] struct S;", SourceNotExpectedHere, "#[source]"},
      {"#[from] enum E { #[error(\"a\")] A }", FromNotExpectedHere, "#[from]"},
      {"enum E { #[error(\"a\")] A, #[error(\"b\")] #[backtrace] B(E) }", BacktraceNotExpectedHere, "#[backtrace]"},
      {"enum E { #[error(\"a\")] #[source] A(E) }", SourceNotExpectedHere, "#[source]"},
  };
  expect_all(kCases);
}

// A transparent item needs exactly one field and may have neither a format display nor an explicit
// `#[source]`. For a struct, the field count error lands on the attribute; for a variant, it lands
// on the variant, which may have inherited `transparent` from its enum. In `#[error(transparent)]
// enum E { A(X), #[error("b")] B, C { x: X, y: Y } }`, A has its one field, B's own display
// replaces the inherited one, and C is reported for having two.
TEST(Validate, TransparentShapes) {
  constexpr Case kCases[] = {
      {"#[error(transparent)] #[error(\"x\")] struct S(E);", TransparentWithDisplay, "#[error(\"x\")]"},
      {"#[error(\"x\")] #[error(transparent)] enum E { A(X) }", TransparentWithDisplay, "#[error(\"x\")]"},
      {"enum E { #[error(transparent)] #[error(\"v {0}\")] A(X) }", TransparentWithDisplay, "#[error(\"v {0}\")]"},
      // A transparent variant also carries the enum's display attribute.
      {"#[error(\"e\")] enum E { #[error(transparent)] A(X) }", TransparentWithDisplay, "#[error(\"e\")]"},
      {"#[error(transparent)] struct S;", TransparentNeedsOneField, "#[error(transparent)]"},
      {"#[error(transparent)] struct S {}", TransparentNeedsOneField, "#[error(transparent)]"},
      {"#[error(transparent)] struct S();", TransparentNeedsOneField, "#[error(transparent)]"},
      {"#[doc = \"d\"] #[error(transparent)] struct S(A, B);", TransparentNeedsOneField, "#[error(transparent)]"},
      {"#[error(transparent)] struct S { a: A, b: B }", TransparentNeedsOneField, "#[error(transparent)]"},
      {"#[error(transparent)] struct S(#[source] E);", TransparentStructSource, "#[source]"},
      {"#[error(transparent)] struct S { #[from] #[source] a: E }", TransparentStructSource, "#[source]"},
      // A variant's error spans the whole variant: attributes, fields, discriminant.
      {"enum E { #[doc = \"d\"] #[error(transparent)] A(X, Y) = 1, #[error(\"b\")] B }", TransparentNeedsOneField,
       "#[doc = \"d\"] #[error(transparent)] A(X, Y) = 1"},
      {"enum E { #[error(transparent)] A }", TransparentNeedsOneField, "#[error(transparent)] A"},
      {"enum E { #[error(transparent)] A {} }", TransparentNeedsOneField, "#[error(transparent)] A {}"},
      {"#[error(transparent)] enum E { A(X), B }", TransparentNeedsOneField, "B"},
      {"#[error(transparent)] enum E { A(X), #[error(\"b\")] B, C { x: X, y: Y } }", TransparentNeedsOneField,
       "C { x: X, y: Y }"},
      {"enum E { #[error(transparent)] A(#[source] X) }", TransparentVariantSource, "#[source]"},
      {"#[error(transparent)] enum E { A { #[source] a: X } }", TransparentVariantSource, "#[source]"},
  };
  expect_all(kCases);
}

// One variant with a format display obliges the others to have a display, and the first without
// one is reported, even if it stands before the variant that caused the obligation. A transparent
// variant satisfies the rule but doesn't trigger it: `ValidItems` accepts a transparent A beside a
// B with no display.
TEST(Validate, EveryVariantNeedsADisplay) {
  constexpr Case kCases[] = {
      {"enum E { #[error(\"a\")] A, B(u8) }", MissingDisplay, "B(u8)"},
      {"enum E { A, #[error(\"b\")] B }", MissingDisplay, "A"},
      {"enum E { #[error(transparent)] A(X), #[error(\"b\")] B, #[doc = \"c\"] C { x: u8 } = 3 }", MissingDisplay,
       "#[doc = \"c\"] C { x: u8 } = 3"},
  };
  expect_all(kCases);
}

// The error covers the whole later field, including its attributes and visibility. With the types
// X, Y, Y, X the answer is Y, because the third variant repeats the second before the fourth is
// reached. Types match by spelling, not by meaning, so `io::Error` and `std::io::Error` may stand
// together in `ValidItems`.
TEST(Validate, OneVariantPerFromType) {
  constexpr Case kCases[] = {
      {"enum E { A(#[from] io::Error), B(#[from] io::Error) }", FromSameType, "#[from] io::Error"},
      // Printed types compare, so spacing and comments do not matter.
      {"enum E { A(#[from] io::Error), B(#[from] io :: /* c */ Error) }", FromSameType,
       "#[from] io :: /* c */ Error"},
      {"enum E { A(#[from] Box<dyn Error>), B, C { #[doc = \"d\"] #[from] pub source: Box<dyn Error> } }",
       FromSameType, "#[doc = \"d\"] #[from] pub source: Box<dyn Error>"},
      {"enum E { A(#[from] X), B(#[from] Y), C(#[from] Y, Backtrace), D(#[from] X) }", FromSameType,
       "#[from] Y"},
  };
  expect_all(kCases);
}

// Beside a `#[from]` field only one more field is allowed, and it must count as a backtrace. A
// plain `Backtrace` type counts by itself, while `Option<Backtrace>` needs `#[backtrace]`: the
// `trace` field here is refused without the attribute and accepted with it in `ValidItems`. Two
// backtraces beside the `#[from]` field are still one field too many.
TEST(Validate, FieldAttributes) {
  constexpr Case kCases[] = {
      {"struct S { #[from] a: E, #[from] b: E }", DuplicateFrom, "#[from]"},
      {"struct S(#[source] E, #[doc = \"d\"] #[source] E);", DuplicateSource, "#[source]"},
      {"struct S { #[backtrace] a: Backtrace, #[backtrace] b: Backtrace }", DuplicateBacktrace, "#[backtrace]"},
      {"struct S { #[error(transparent)] a: E }", TransparentOnField, "#[error(transparent)]"},
      {"enum E { A(#[error(transparent)] X) }", TransparentOnField, "#[error(transparent)]"},
      {"struct S { #[from] a: E, #[source] b: E }", FromNotOnSource, "#[from]"},
      {"struct S { #[source] a: E, #[from] b: E }", FromNotOnSource, "#[from]"},
      {"struct S { #[from] source: io::Error, trace: Option<Backtrace> }", FromWithOtherFields, "#[from]"},
      {"struct S { #[from] a: E, b: u8 }", FromWithOtherFields, "#[from]"},
      {"struct S(#[from] #[backtrace] Backtrace, u8);", FromWithOtherFields, "#[from]"},
      {"struct S { #[from] a: E, b: Backtrace, c: Backtrace }", FromWithOtherFields, "#[from]"},
      {"struct S { #[from] a: E, #[backtrace] b: Option<Backtrace>, c: u8 }", FromWithOtherFields, "#[from]"},
      {"enum E { A(#[from] X, String) }", FromWithOtherFields, "#[from]"},
      {"struct S { #[error(\"x\")] a: E }", DisplayNotExpectedHere, "#[error(\"x\")]"},
      {"enum E { #[error(\"a\")] A(#[error(\"{0}\")] X) }", DisplayNotExpectedHere, "#[error(\"{0}\")]"},
  };
  expect_all(kCases);
}

// A source field is refused when a non-static lifetime is found on a reference or among the
// generic arguments of a path's last segment, also when nested as in `Vec<&'a str>`. `'_` counts
// as non-static. The error covers the field's type only, not its attributes or name.
TEST(Validate, BorrowedSources) {
  constexpr Case kCases[] = {
      {"struct S<'a> { #[source] a: Cow<'a, str> }", NonStaticSource, "Cow<'a, str>"},
      {"struct S<'a> { #[source] a: &'a str }", NonStaticSource, "&'a str"},
      {"struct S<'a> { #[source] a: &'a mut dyn Error }", NonStaticSource, "&'a mut dyn Error"},
      {"struct S<'a>(#[from] Vec<&'a str>);", NonStaticSource, "Vec<&'a str>"},
      {"struct S { #[source] a: Box<Cow<'_, str>> }", NonStaticSource, "Box<Cow<'_, str>>"},
      {"struct S<'a> { #[source] a: std::result::Result<u8, Wrap<'a>> }", NonStaticSource,
       "std::result::Result<u8, Wrap<'a>>"},
      {"struct S<'a> { #[source] a: <X as Tr>::Out<'a> }", NonStaticSource, "<X as Tr>::Out<'a>"},
      {"enum E<'a> { A(#[from] &'a E) }", NonStaticSource, "&'a E"},
      // The `#[source]` field is examined, not the `#[from]` one.
      {"struct S<'a> { #[from] #[source] a: Cow<'a, str> }", NonStaticSource, "Cow<'a, str>"},
  };
  expect_all(kCases);
}

// Many items are near misses of the refused ones and mark where a rule ends. For example, `&'a
// str` is refused under `#[source]`, but accepted inside a tuple, an array or a raw pointer, and
// accepted on a field that is merely named `source`.
TEST(Validate, ValidItems) {
  constexpr std::string_view kItems[] = {
      "struct S;",
      "struct S {}",
      "struct S();",
      "struct S(E);",
      "#[error(\"x\")] struct S { a: E, b: E }",
      "#[error(transparent)] struct S(E);",
      "#[error(transparent)] struct S(#[from] E);",
      "#[error(transparent)] struct S { #[from] a: E }",
      "#[error(transparent)] struct S { #[backtrace] a: E }",
      "#[from(x)] #[from = \"y\"] struct S;",
      "struct S { #[from] #[source] a: E }",
      "struct S { #[from] source: io::Error }",
      "struct S { #[from] source: io::Error, backtrace: Backtrace }",
      "struct S { #[from] source: io::Error, #[backtrace] trace: Option<Backtrace> }",
      "struct S { #[from] #[backtrace] source: Backtrace }",
      "struct S { #[from] source: Backtrace }",
      // The `From` field's own type sets the backtrace flag, which allows a second field.
      "struct S(#[from] Backtrace, u8);",
      "struct S(#[from] E, std::backtrace::Backtrace);",
      "struct S { #[from] a: E, #[from(x)] b: Backtrace }",
      "struct S { #[source] a: E, b: u8, c: Backtrace, d: Backtrace }",
      "struct S { source: E, #[source] cause: E }",
      // Lifetimes that do not make a borrowed source.
      "struct S { #[source] a: Cow<'static, str> }",
      "struct S { #[source] a: &'static str }",
      "struct S { #[source] a: &str }",
      "struct S { #[source] a: &Cow<'a, str> }",
      "struct S<'a> { #[source] a: Box<dyn Error + 'a> }",
      "struct S<'a> { #[source] a: (&'a str,) }",
      "struct S<'a> { #[source] a: [&'a str; 1] }",
      "struct S<'a> { #[source] a: Box<dyn Fn(&'a str)> }",
      "struct S<'a> { #[source] a: Cow<'a, str>::Owned }",
      "struct S<'a> { #[source] a: F<N = &'a u8> }",
      "struct S<'a> { #[source] a: *const &'a str }",
      "struct S<'a> { source: &'a str }",
      "struct S<'a> { a: &'a str, #[source] b: E }",
      // Enums.
      "enum E {}",
      "enum E { A, B(u8) }",
      "enum E { A(#[from] io::Error), B(#[from] std::io::Error) }",
      "#[error(\"e\")] enum E { A(#[from] X), B(#[from] Y), C }",
      "#[error(transparent)] enum E { A(X), #[error(\"b\")] B }",
      "enum E { #[error(transparent)] A(X), #[error(transparent)] B(#[from] Y) }",
      "enum E { #[error(transparent)] A(#[from] X), B { #[from] source: X2, trace: Backtrace } }",
      "#[error(\"{0}\")] enum E<T> { A(#[from] T) = 1, B(#[from] Vec<T>) }",
  };
  for (std::string_view item : kItems) {
    Verdict v = check(item);
    EXPECT_EQ(v.message, "") << item << " (at " << v.at << ")";
  }
}

// The first failing check wins: item before fields, the field checks of a
// list before any field's display attribute, every variant before the
// duplicate `From` types.
TEST(Validate, FirstFailingCheckWins) {
  // The items have more than one fault, so changing the order of the checks changes an answer. In
  // `#[from] #[backtrace] a: E, #[backtrace] #[from] b: E`, field b repeats both attributes and
  // `DuplicateFrom` wins, although `#[backtrace]` is written first there. Fields still go in
  // order: a transparent attribute on a is reported before b's repeated `#[source]`, but if it
  // sits on b, the repeated `#[source]` comes first.
  constexpr Case kCases[] = {
      {"#[source] struct S { #[from] a: E, #[from] b: E }", SourceNotExpectedHere, "#[source]"},
      {"#[error(transparent)] #[error(\"x\")] struct S { #[source] a: E, #[source] b: E }", TransparentWithDisplay,
       "#[error(\"x\")]"},
      {"#[error(transparent)] struct S { #[source] a: E, #[source] b: E }", TransparentNeedsOneField,
       "#[error(transparent)]"},
      {"#[error(transparent)] struct S(#[error(\"x\")] #[source] E);", TransparentStructSource, "#[source]"},
      {"#[backtrace] enum E { A { #[source] a: X, #[source] b: X } }", BacktraceNotExpectedHere, "#[backtrace]"},
      // Within one field: from, then source, then backtrace, then transparent.
      {"struct S { #[source] a: E, #[from] #[source] b: E }", DuplicateSource, "#[source]"},
      {"struct S { #[from] #[backtrace] a: E, #[backtrace] #[from] b: E }", DuplicateFrom, "#[from]"},
      {"struct S { #[error(transparent)] #[source] a: E, #[source] b: E }", TransparentOnField,
       "#[error(transparent)]"},
      {"struct S { #[source] a: E, #[error(transparent)] #[source] b: E }", DuplicateSource, "#[source]"},
      // After the loop: from on the source, then the field count, then lifetimes.
      {"struct S<'a> { #[from] a: &'a E, #[source] b: E }", FromNotOnSource, "#[from]"},
      {"struct S<'a> { #[from] a: &'a E, b: u8 }", FromWithOtherFields, "#[from]"},
      // A field's display attribute comes after the checks of its whole list.
      {"struct S { #[error(\"x\")] a: E, #[source] b: E, #[source] c: E }", DuplicateSource, "#[source]"},
      {"struct S<'a> { #[error(\"x\")] #[source] a: &'a str }", NonStaticSource, "&'a str"},
      {"struct S { a: E, #[error(\"1\")] b: E, #[error(\"2\")] c: E }", DisplayNotExpectedHere, "#[error(\"1\")]"},
      // A variant's own checks come before its display check; variants go in order.
      {"enum E { #[error(\"a\")] A, B(#[source] X, #[source] Y) }", DuplicateSource, "#[source]"},
      {"enum E { A(#[from] X, u8), B(#[source] X, #[source] Y) }", FromWithOtherFields, "#[from]"},
      {"enum E { #[error(\"a\")] A, B, #[error(transparent)] C }", MissingDisplay, "B"},
      // Every variant passes before the duplicate `From` types are compared.
      {"enum E { A(#[from] X), B(#[from] X), C { #[source] a: E, #[source] b: E } }", DuplicateSource,
       "#[source]"},
      {"enum E { #[error(\"a\")] A(#[from] X), #[error(\"b\")] B(#[from] X), C }", MissingDisplay, "C"},
  };
  expect_all(kCases);
}

// Every mix of helper attributes on items, variants and fields, over the
// shapes fields come in, gets success or exactly one known message at some
// tokens of the item; never an internal fault.
TEST(Validate, AnyMixOfAttributesGetsOneKnownAnswer) {
  // The position of an entry is its bit in the masks below, so bit 0 is the format display and bit
  // 2 is `#[from]`.
  constexpr std::array<std::string_view, 5> kHelpers = {"#[error(\"m {0}\")]", "#[error(transparent)]", "#[from]",
                                                        "#[source]", "#[backtrace]"};
  // Writes the helpers whose bits are set, each followed by a space so that the result can be put
  // directly before an item or field. Mask 5 gives `#[error("m {0}")] #[from] `, and reversed it
  // gives `#[from] #[error("m {0}")] `. Mask 0 gives an empty string.
  auto attrs_of = [&](unsigned mask, bool reversed) {
    std::string out;
    for (std::size_t i = 0; i < kHelpers.size(); ++i) {
      std::size_t k = reversed ? kHelpers.size() - 1 - i : i;
      if (mask & (1u << k)) out += std::string(kHelpers[k]) + " ";
    }
    return out;
  };
  // Five helpers give 32 subsets, and the loops below count through them as masks 0 to 31.
  constexpr unsigned kSets = 1u << kHelpers.size();
  constexpr Msg kKnown[] = {
      FromNotExpectedHere, SourceNotExpectedHere, BacktraceNotExpectedHere, TransparentWithDisplay,
      TransparentNeedsOneField, TransparentStructSource, TransparentVariantSource, MissingDisplay, FromSameType,
      DuplicateFrom, DuplicateSource, DuplicateBacktrace, TransparentOnField, FromNotOnSource, FromWithOtherFields,
      NonStaticSource, DisplayNotExpectedHere,
      // While the model is built: a second display on one element.
      DuplicateDisplay};
  // One type with no lifetime, one that counts as a backtrace without an attribute, and one that
  // borrows, so the same attributes meet different field rules.
  constexpr std::string_view kTypes[] = {"std::io::Error", "Backtrace", "Cow<'a, T>"};

  // The loops below make 4192 + 1024 + 1024 + 2048 = 8288 calls of `run`.
  std::size_t items = 0, failures = 0;
  auto run = [&](const std::string& text) {
    ++items;
    Source src(text);
    Outcome o = run_derive(src.tokens());
    // A failed assertion returns from the lambda alone, so the loops go on with the next text.
    ASSERT_TRUE(o.parsed) << text;
    if (!o.error) return;
    ++failures;
    bool known = false;
    for (Msg m : kKnown) known = known || o.error->message == msg(m);
    EXPECT_TRUE(known) << text << ": " << o.error->message;
    std::string at = src.text_of(*o.error);
    // `text_of` answers with a bracketed marker when a span has no source range or ends before it
    // begins. Empty text is excluded separately, because `find` would locate it in any string.
    EXPECT_TRUE(!at.empty() && at != "<call site>" && at != "<reversed>" && text.find(at) != std::string::npos)
        << text << ": at " << at;
    std::string printed = str(print(o.tokens));
    // The first and last positions are equal unless the name occurs more than once, so a second
    // `compile_error` in the output fails here.
    EXPECT_EQ(printed.find("compile_error"), printed.rfind("compile_error")) << text;
  };

  // Item attributes against field attributes, over the shapes of a struct.
  for (unsigned item = 0; item < kSets; ++item) {
    const std::string ia = attrs_of(item, false), head = ia + "struct S<'a, T> ";
    // These shapes have no field to carry attributes, so they run once per item mask, outside the
    // field loop.
    for (std::string_view unit : {";", "{}", "();"}) run(head + std::string(unit));
    for (unsigned f = 0; f < kSets; ++f) {
      // The field attributes are written in reverse when the item mask is odd, which varies the
      // order without doubling the number of runs.
      const std::string fa = attrs_of(f, item & 1);
      for (std::string_view ty : kTypes) run(head + "(" + fa + std::string(ty) + ");");
      run(head + "{ " + fa + "source: &'a T }");
    }
  }
  // Pairs of fields.
  for (unsigned f = 0; f < kSets; ++f)
    for (unsigned g = 0; g < kSets; ++g)
      run("struct S<'a> { " + attrs_of(f, false) + "a: Cow<'a, str>, " + attrs_of(g, true) + "b: Backtrace }");
  // Enum attributes against variant attributes, over the shapes of a variant,
  // beside a variant that converts from the same type.
  constexpr std::string_view kVariants[] = {"A", "A {}", "A()", "A = 7", "A(std::io::Error)",
                                            "A { x: &'a T, y: Backtrace }"};
  // B has no display of its own, so a format display on A alone makes B the variant that lacks
  // one. Its `#[from]` type is also spelled like A's in some shapes, which brings in the duplicate
  // type rule.
  const std::string tail = ", B(#[from] std::io::Error) }";
  // The sum of the masks picks the shape, which spares a third loop: masks 3 and 4 give 7 % 6 = 1,
  // the shape `A {}`. For a fixed enum mask, the 32 variant masks go through all six shapes.
  for (unsigned en = 0; en < kSets; ++en)
    for (unsigned va = 0; va < kSets; ++va)
      run(attrs_of(en, false) + "enum E<'a, T> { " + attrs_of(va, en & 1) +
          std::string(kVariants[(en + va) % std::size(kVariants)]) + tail);
  // Variant attributes against field attributes.
  for (unsigned va = 0; va < kSets; ++va)
    for (unsigned f = 0; f < kSets; ++f) {
      // With no variant attributes and field mask 4, A becomes `A(#[from] std::io::Error)` and
      // collides with B's type.
      run("enum E<'a, T> { " + attrs_of(va, false) + "A(" + attrs_of(f, true) + "std::io::Error)" + tail);
      // Here the attributes sit on a borrowed field beside a `Backtrace`, so `#[from]` passes the
      // field count and the lifetime rule decides.
      run("enum E<'a, T> { " + attrs_of(va, true) + "A { " + attrs_of(f, false) + "x: &'a T, y: Backtrace }" + tail);
    }
  // Both answers occur, so the loop is not vacuous.
  EXPECT_GT(failures, 0u);
  // An item without attributes, such as `struct S<'a, T> ;`, is among the texts that should be
  // accepted.
  EXPECT_LT(failures, items);
}

}  // namespace
}  // namespace varrow
