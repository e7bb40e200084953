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

using test::Source;

// The messages of validation, as the user reads them.
namespace msg {
constexpr std::string_view from_here = "not expected here; the #[from] attribute belongs on a specific field";
constexpr std::string_view source_here = "not expected here; the #[source] attribute belongs on a specific field";
constexpr std::string_view backtrace_here =
    "not expected here; the #[backtrace] attribute belongs on a specific field";
constexpr std::string_view both = "cannot have both #[error(transparent)] and a display attribute";
constexpr std::string_view one_field = "#[error(transparent)] requires exactly one field";
constexpr std::string_view struct_source = "transparent error struct can't contain #[source]";
constexpr std::string_view variant_source = "transparent variant can't contain #[source]";
constexpr std::string_view missing = "missing #[error(\"...\")] display attribute";
constexpr std::string_view same_from = "cannot derive From because another variant has the same source type";
constexpr std::string_view dup_from = "duplicate #[from] attribute";
constexpr std::string_view dup_source = "duplicate #[source] attribute";
constexpr std::string_view dup_backtrace = "duplicate #[backtrace] attribute";
constexpr std::string_view on_field =
    "#[error(transparent)] needs to go outside the enum or struct, not on an individual field";
constexpr std::string_view from_not_source = "#[from] is only supported on the source field, not any other field";
constexpr std::string_view from_fields = "deriving From requires no fields other than source and backtrace";
constexpr std::string_view lifetime =
    "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "
    "source is dyn Error + 'static";
constexpr std::string_view display_on_field =
    "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant";
}  // namespace msg

// What validation says about an item that builds: no message, or the
// message and the source text its error spans.
struct Verdict {
  std::string message, at;
};

Verdict check(std::string_view text) {
  Source src(text);
  auto item = syntax::parse_derive_input(src.tokens());
  if (!item) return {"parse: " + str(item.error().message), src.text_of(item.error())};
  SpanTable spans;
  auto input = Input::from_parsed(*item, spans);
  if (!input) return {"model: " + str(input.error().message), src.text_of(input.error())};
  auto status = validate(*input);
  if (status) return {};
  return {str(status.error().message), src.text_of(status.error())};
}

struct Case {
  std::string_view item, message, at;
};

void expect_all(std::span<const Case> cases) {
  for (const Case& c : cases) {
    Verdict v = check(c.item);
    EXPECT_EQ(v.message, c.message) << c.item;
    EXPECT_EQ(v.at, c.at) << c.item;
  }
}

TEST(Validate, AttributesThatBelongOnAField) {
  constexpr Case kCases[] = {
      {"#[error(\"x\")] #[from] struct S(E);", msg::from_here, "#[from]"},
      {"#[source] struct S { a: E }", msg::source_here, "#[source]"},
      {"#[backtrace] struct S;", msg::backtrace_here, "#[backtrace]"},
      // Checked in the order from, source, backtrace, whatever the order written.
      {"#[backtrace] #[source] #[from] struct S;", msg::from_here, "#[from]"},
      {"#[backtrace] #[source] struct S;", msg::source_here, "#[source]"},
      {"#[from] enum E { #[error(\"a\")] A }", msg::from_here, "#[from]"},
      {"enum E { #[error(\"a\")] A, #[error(\"b\")] #[backtrace] B(E) }", msg::backtrace_here, "#[backtrace]"},
      {"enum E { #[error(\"a\")] #[source] A(E) }", msg::source_here, "#[source]"},
  };
  expect_all(kCases);
}

TEST(Validate, TransparentShapes) {
  constexpr Case kCases[] = {
      {"#[error(transparent)] #[error(\"x\")] struct S(E);", msg::both, "#[error(\"x\")]"},
      {"#[error(\"x\")] #[error(transparent)] enum E { A(X) }", msg::both, "#[error(\"x\")]"},
      {"enum E { #[error(transparent)] #[error(\"v {0}\")] A(X) }", msg::both, "#[error(\"v {0}\")]"},
      // A transparent variant also carries the enum's display attribute.
      {"#[error(\"e\")] enum E { #[error(transparent)] A(X) }", msg::both, "#[error(\"e\")]"},
      {"#[error(transparent)] struct S;", msg::one_field, "#[error(transparent)]"},
      {"#[error(transparent)] struct S {}", msg::one_field, "#[error(transparent)]"},
      {"#[error(transparent)] struct S();", msg::one_field, "#[error(transparent)]"},
      {"#[doc = \"d\"] #[error(transparent)] struct S(A, B);", msg::one_field, "#[error(transparent)]"},
      {"#[error(transparent)] struct S { a: A, b: B }", msg::one_field, "#[error(transparent)]"},
      {"#[error(transparent)] struct S(#[source] E);", msg::struct_source, "#[source]"},
      {"#[error(transparent)] struct S { #[from] #[source] a: E }", msg::struct_source, "#[source]"},
      // A variant's error spans the whole variant: attributes, fields, discriminant.
      {"enum E { #[doc = \"d\"] #[error(transparent)] A(X, Y) = 1, #[error(\"b\")] B }", msg::one_field,
       "#[doc = \"d\"] #[error(transparent)] A(X, Y) = 1"},
      {"enum E { #[error(transparent)] A }", msg::one_field, "#[error(transparent)] A"},
      {"enum E { #[error(transparent)] A {} }", msg::one_field, "#[error(transparent)] A {}"},
      {"#[error(transparent)] enum E { A(X), B }", msg::one_field, "B"},
      {"#[error(transparent)] enum E { A(X), #[error(\"b\")] B, C { x: X, y: Y } }", msg::one_field,
       "C { x: X, y: Y }"},
      {"enum E { #[error(transparent)] A(#[source] X) }", msg::variant_source, "#[source]"},
      {"#[error(transparent)] enum E { A { #[source] a: X } }", msg::variant_source, "#[source]"},
  };
  expect_all(kCases);
}

TEST(Validate, EveryVariantNeedsADisplay) {
  constexpr Case kCases[] = {
      {"enum E { #[error(\"a\")] A, B(u8) }", msg::missing, "B(u8)"},
      {"enum E { A, #[error(\"b\")] B }", msg::missing, "A"},
      {"enum E { #[error(transparent)] A(X), #[error(\"b\")] B, #[doc = \"c\"] C { x: u8 } = 3 }", msg::missing,
       "#[doc = \"c\"] C { x: u8 } = 3"},
  };
  expect_all(kCases);
}

TEST(Validate, OneVariantPerFromType) {
  constexpr Case kCases[] = {
      {"enum E { A(#[from] io::Error), B(#[from] io::Error) }", msg::same_from, "#[from] io::Error"},
      // Printed types compare, so spacing and comments do not matter.
      {"enum E { A(#[from] io::Error), B(#[from] io :: /* c */ Error) }", msg::same_from,
       "#[from] io :: /* c */ Error"},
      {"enum E { A(#[from] Box<dyn Error>), B, C { #[doc = \"d\"] #[from] pub source: Box<dyn Error> } }",
       msg::same_from, "#[doc = \"d\"] #[from] pub source: Box<dyn Error>"},
      {"enum E { A(#[from] X), B(#[from] Y), C(#[from] Y, Backtrace), D(#[from] X) }", msg::same_from,
       "#[from] Y"},
  };
  expect_all(kCases);
}

TEST(Validate, FieldAttributes) {
  constexpr Case kCases[] = {
      {"struct S { #[from] a: E, #[from] b: E }", msg::dup_from, "#[from]"},
      {"struct S(#[source] E, #[doc = \"d\"] #[source] E);", msg::dup_source, "#[source]"},
      {"struct S { #[backtrace] a: Backtrace, #[backtrace] b: Backtrace }", msg::dup_backtrace, "#[backtrace]"},
      {"struct S { #[error(transparent)] a: E }", msg::on_field, "#[error(transparent)]"},
      {"enum E { A(#[error(transparent)] X) }", msg::on_field, "#[error(transparent)]"},
      {"struct S { #[from] a: E, #[source] b: E }", msg::from_not_source, "#[from]"},
      {"struct S { #[source] a: E, #[from] b: E }", msg::from_not_source, "#[from]"},
      {"struct S { #[from] source: io::Error, trace: Option<Backtrace> }", msg::from_fields, "#[from]"},
      {"struct S { #[from] a: E, b: u8 }", msg::from_fields, "#[from]"},
      {"struct S(#[from] #[backtrace] Backtrace, u8);", msg::from_fields, "#[from]"},
      {"struct S { #[from] a: E, b: Backtrace, c: Backtrace }", msg::from_fields, "#[from]"},
      {"struct S { #[from] a: E, #[backtrace] b: Option<Backtrace>, c: u8 }", msg::from_fields, "#[from]"},
      {"enum E { A(#[from] X, String) }", msg::from_fields, "#[from]"},
      {"struct S { #[error(\"x\")] a: E }", msg::display_on_field, "#[error(\"x\")]"},
      {"enum E { #[error(\"a\")] A(#[error(\"{0}\")] X) }", msg::display_on_field, "#[error(\"{0}\")]"},
  };
  expect_all(kCases);
}

TEST(Validate, BorrowedSources) {
  constexpr Case kCases[] = {
      {"struct S<'a> { #[source] a: Cow<'a, str> }", msg::lifetime, "Cow<'a, str>"},
      {"struct S<'a> { #[source] a: &'a str }", msg::lifetime, "&'a str"},
      {"struct S<'a> { #[source] a: &'a mut dyn Error }", msg::lifetime, "&'a mut dyn Error"},
      {"struct S<'a>(#[from] Vec<&'a str>);", msg::lifetime, "Vec<&'a str>"},
      {"struct S { #[source] a: Box<Cow<'_, str>> }", msg::lifetime, "Box<Cow<'_, str>>"},
      {"struct S<'a> { #[source] a: std::result::Result<u8, Wrap<'a>> }", msg::lifetime,
       "std::result::Result<u8, Wrap<'a>>"},
      {"struct S<'a> { #[source] a: <X as Tr>::Out<'a> }", msg::lifetime, "<X as Tr>::Out<'a>"},
      {"enum E<'a> { A(#[from] &'a E) }", msg::lifetime, "&'a E"},
      // The `#[source]` field is examined, not the `#[from]` one.
      {"struct S<'a> { #[from] #[source] a: Cow<'a, str> }", msg::lifetime, "Cow<'a, str>"},
  };
  expect_all(kCases);
}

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
  constexpr Case kCases[] = {
      {"#[source] struct S { #[from] a: E, #[from] b: E }", msg::source_here, "#[source]"},
      {"#[error(transparent)] #[error(\"x\")] struct S { #[source] a: E, #[source] b: E }", msg::both,
       "#[error(\"x\")]"},
      {"#[error(transparent)] struct S { #[source] a: E, #[source] b: E }", msg::one_field,
       "#[error(transparent)]"},
      {"#[error(transparent)] struct S(#[error(\"x\")] #[source] E);", msg::struct_source, "#[source]"},
      {"#[backtrace] enum E { A { #[source] a: X, #[source] b: X } }", msg::backtrace_here, "#[backtrace]"},
      // Within one field: from, then source, then backtrace, then transparent.
      {"struct S { #[source] a: E, #[from] #[source] b: E }", msg::dup_source, "#[source]"},
      {"struct S { #[from] #[backtrace] a: E, #[backtrace] #[from] b: E }", msg::dup_from, "#[from]"},
      {"struct S { #[error(transparent)] #[source] a: E, #[source] b: E }", msg::on_field,
       "#[error(transparent)]"},
      {"struct S { #[source] a: E, #[error(transparent)] #[source] b: E }", msg::dup_source, "#[source]"},
      // After the loop: from on the source, then the field count, then lifetimes.
      {"struct S<'a> { #[from] a: &'a E, #[source] b: E }", msg::from_not_source, "#[from]"},
      {"struct S<'a> { #[from] a: &'a E, b: u8 }", msg::from_fields, "#[from]"},
      // A field's display attribute comes after the checks of its whole list.
      {"struct S { #[error(\"x\")] a: E, #[source] b: E, #[source] c: E }", msg::dup_source, "#[source]"},
      {"struct S<'a> { #[error(\"x\")] #[source] a: &'a str }", msg::lifetime, "&'a str"},
      {"struct S { a: E, #[error(\"1\")] b: E, #[error(\"2\")] c: E }", msg::display_on_field, "#[error(\"1\")]"},
      // A variant's own checks come before its display check; variants go in order.
      {"enum E { #[error(\"a\")] A, B(#[source] X, #[source] Y) }", msg::dup_source, "#[source]"},
      {"enum E { A(#[from] X, u8), B(#[source] X, #[source] Y) }", msg::from_fields, "#[from]"},
      {"enum E { #[error(\"a\")] A, B, #[error(transparent)] C }", msg::missing, "B"},
      // Every variant passes before the duplicate `From` types are compared.
      {"enum E { A(#[from] X), B(#[from] X), C { #[source] a: E, #[source] b: E } }", msg::dup_source,
       "#[source]"},
      {"enum E { #[error(\"a\")] A(#[from] X), #[error(\"b\")] B(#[from] X), C }", msg::missing, "C"},
  };
  expect_all(kCases);
}

// Every mix of helper attributes on items, variants and fields, over the
// shapes fields come in, gets success or exactly one known message at some
// tokens of the item; never an internal fault.
TEST(Validate, AnyMixOfAttributesGetsOneKnownAnswer) {
  constexpr std::array<std::string_view, 5> kHelpers = {"#[error(\"m {0}\")]", "#[error(transparent)]", "#[from]",
                                                        "#[source]", "#[backtrace]"};
  auto attrs_of = [&](unsigned mask, bool reversed) {
    std::string out;
    for (std::size_t i = 0; i < kHelpers.size(); ++i) {
      std::size_t k = reversed ? kHelpers.size() - 1 - i : i;
      if (mask & (1u << k)) out += std::string(kHelpers[k]) + " ";
    }
    return out;
  };
  constexpr unsigned kSets = 1u << kHelpers.size();
  constexpr std::string_view kKnown[] = {
      msg::from_here, msg::source_here, msg::backtrace_here, msg::both, msg::one_field, msg::struct_source,
      msg::variant_source, msg::missing, msg::same_from, msg::dup_from, msg::dup_source, msg::dup_backtrace,
      msg::on_field, msg::from_not_source, msg::from_fields, msg::lifetime, msg::display_on_field,
      // While the model is built: a second display on one element.
      "only one #[error(...)] attribute is allowed"};
  constexpr std::string_view kTypes[] = {"std::io::Error", "Backtrace", "Cow<'a, T>"};

  std::size_t items = 0, failures = 0;
  auto run = [&](const std::string& text) {
    ++items;
    Source src(text);
    Outcome o = run_derive(src.tokens());
    ASSERT_TRUE(o.parsed) << text;
    if (!o.error) return;
    ++failures;
    bool known = false;
    for (std::string_view m : kKnown) known = known || o.error->message == m;
    EXPECT_TRUE(known) << text << ": " << o.error->message;
    std::string at = src.text_of(*o.error);
    EXPECT_TRUE(!at.empty() && at != "<call site>" && at != "<reversed>" && text.find(at) != std::string::npos)
        << text << ": at " << at;
    std::string printed = str(print(o.tokens));
    EXPECT_EQ(printed.find("compile_error"), printed.rfind("compile_error")) << text;
  };

  // Item attributes against field attributes, over the shapes of a struct.
  for (unsigned item = 0; item < kSets; ++item) {
    const std::string ia = attrs_of(item, false), head = ia + "struct S<'a, T> ";
    for (std::string_view unit : {";", "{}", "();"}) run(head + std::string(unit));
    for (unsigned f = 0; f < kSets; ++f) {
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
  const std::string tail = ", B(#[from] std::io::Error) }";
  for (unsigned en = 0; en < kSets; ++en)
    for (unsigned va = 0; va < kSets; ++va)
      run(attrs_of(en, false) + "enum E<'a, T> { " + attrs_of(va, en & 1) +
          std::string(kVariants[(en + va) % std::size(kVariants)]) + tail);
  // Variant attributes against field attributes.
  for (unsigned va = 0; va < kSets; ++va)
    for (unsigned f = 0; f < kSets; ++f) {
      run("enum E<'a, T> { " + attrs_of(va, false) + "A(" + attrs_of(f, true) + "std::io::Error)" + tail);
      run("enum E<'a, T> { " + attrs_of(va, true) + "A { " + attrs_of(f, false) + "x: &'a T, y: Backtrace }" + tail);
    }
  // Both answers occur, so the loop is not vacuous.
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, items);
}

}  // namespace
}  // namespace varrow
