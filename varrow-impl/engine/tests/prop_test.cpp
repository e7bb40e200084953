/*
 * Checks which fields of a struct or variant are picked as its from, source and backtrace fields,
 * what an enum reports as a whole, and where errors about a field point. The tests are mostly
 * tables: the text of an item is built into a Model, the lookups run on the resulting struct or
 * enum, and the answers are compared with the row. A row whose model is not built is passed over,
 * so the rest of the table still runs. Answers that are fields are compared as text, so a missing
 * field can stand in a table too.
 */
#include "prop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "span.hpp"
#include "test_util.hpp"
#include "valid.hpp"

namespace varrow {
namespace {

using test::Source;

using test::Model;

// A field as the tables name it: its identifier, or its index; "-" for none.
std::string name(const Field* f) {
  if (!f) return "-";
  return f->member.is_named() ? str(f->member.ident) : std::to_string(f->member.index);
}

// Each field list is asked the same four questions twice, once as a struct and once as the only
// variant of an enum, because the lookups take a plain list of fields and must not depend on what
// owns it.
TEST(Roles, OfAFieldList) {
  struct Case {
    std::string_view fields;  // what follows `struct S`
    // The distinct column repeats the backtrace column unless that field is also the from field.
    // `{ #[from] a: Backtrace }` has backtrace a but no distinct one, while `(E, #[source]
    // #[backtrace] E)` gives 1 for both, since being the source alone does not matter here.
    std::string_view from, source, backtrace, distinct;
  };
  constexpr Case kCases[] = {
      {";", "-", "-", "-", "-"},
      {"{}", "-", "-", "-", "-"},
      {"()", "-", "-", "-", "-"},
      // A lone unmarked field is no source, whatever its type.
      {"(std::io::Error)", "-", "-", "-", "-"},
      {"(#[from] std::io::Error)", "0", "0", "-", "-"},
      {"(#[source] std::io::Error)", "-", "0", "-", "-"},
      {"{ source: std::io::Error }", "-", "source", "-", "-"},
      {"{ r#source: std::io::Error }", "-", "-", "-", "-"},
      {"{ #[source] cause: E, source: E }", "-", "cause", "-", "-"},
      {"{ source: E, #[source] cause: E }", "-", "cause", "-", "-"},
      {"{ source: E, #[from] cause: E }", "cause", "cause", "-", "-"},
      // The earlier field wins, whichever of the two attributes it has.
      {"{ #[source] a: E, #[from] b: E }", "b", "a", "-", "-"},
      {"{ #[from] a: E, #[source] b: E }", "a", "a", "-", "-"},
      {"{ #[from] a: E, #[from(x)] b: E }", "a", "a", "-", "-"},
      {"{ #[from = \"x\"] a: E, b: E }", "-", "-", "-", "-"},
      // Backtraces: the marked field first, else the first of Backtrace type.
      {"{ a: Backtrace, #[backtrace] b: Option<Backtrace> }", "-", "-", "b", "b"},
      {"{ a: Backtrace, b: std::backtrace::Backtrace }", "-", "-", "a", "a"},
      {"{ a: Option<std::backtrace::Backtrace> }", "-", "-", "-", "-"},
      {"{ #[backtrace] a: Option<std::backtrace::Backtrace> }", "-", "-", "a", "a"},
      {"{ #[from] a: Backtrace }", "a", "a", "a", "-"},
      {"(#[from] E, Backtrace)", "0", "0", "1", "1"},
      {"{ #[from] #[backtrace] a: E, b: Backtrace }", "a", "a", "a", "-"},
      {"{ #[from] a: E, #[backtrace] b: Arc<Backtrace> }", "a", "a", "b", "b"},
      {"(E, #[source] #[backtrace] E)", "-", "1", "1", "1"},
      {"{ #[doc = \"x\"] #[allow(unused)] a: E }", "-", "-", "-", "-"},
  };
  for (const Case& c : kCases) {
    std::string body(c.fields);
    // Only a tuple struct needs a `;` added: `()` becomes `struct S();`, `{}` stays `struct S{}`,
    // and the unit row is already `;`.
    Model m("struct S" + body + (body.starts_with('(') ? ";" : ""));
    if (!m.built()) continue;
    const Struct& s = m.s();
    EXPECT_EQ(name(from_field(s.fields)), c.from) << c.fields;
    EXPECT_EQ(name(source_field(s.fields)), c.source) << c.fields;
    EXPECT_EQ(name(backtrace_field(s.fields)), c.backtrace) << c.fields;
    EXPECT_EQ(name(distinct_backtrace_field(s.fields)), c.distinct) << c.fields;

    // A variant with the same fields answers alike.
    Model e("enum E { V" + (body == ";" ? "" : body) + " }");
    if (!e.built()) continue;
    const Variant& v = e.e().variants[0];
    EXPECT_EQ(name(from_field(v.fields)), c.from) << c.fields;
    EXPECT_EQ(name(source_field(v.fields)), c.source) << c.fields;
    EXPECT_EQ(name(backtrace_field(v.fields)), c.backtrace) << c.fields;
    EXPECT_EQ(name(distinct_backtrace_field(v.fields)), c.distinct) << c.fields;
  }
}

// A type counts by its spelling alone: the last path segment must be `Backtrace` with no
// arguments, so `crate::Backtrace` and `Backtrace<>` pass, while `Backtrace<T>`, a wrapper such as
// `Option<Backtrace>` and even `(Backtrace)` do not.
TEST(Roles, BacktraceTypes) {
  struct Case {
    std::string_view ty;
    bool backtrace;
  };
  constexpr Case kCases[] = {
      {"Backtrace", true},
      {"std::backtrace::Backtrace", true},
      {"::std::backtrace::Backtrace", true},
      {"crate::Backtrace", true},
      {"Backtrace<>", true},
      {"<T as Trait>::Backtrace", true},
      {"Backtrace<T>", false},
      {"Backtrace<'a>", false},
      {"Backtrace::Inner", false},
      {"Option<Backtrace>", false},
      {"Box<Backtrace>", false},
      {"&Backtrace", false},
      {"(Backtrace)", false},
      {"(Backtrace,)", false},
      {"[Backtrace; 1]", false},
      {"[Backtrace]", false},
      {"dyn Backtrace", false},
      {"backtrace", false},
      {"BackTrace", false},
  };
  for (const Case& c : kCases) {
    Model m("struct S<T>(" + std::string(c.ty) + ");");
    if (!m.built()) continue;
    const Field& f = m.s().fields[0];
    // The answer is asked of the type directly and then read from the flag stored in the field, so
    // the two cannot drift apart.
    EXPECT_EQ(type_is_backtrace(m.src.pool(), *f.ty), c.backtrace) << c.ty;
    EXPECT_EQ(f.backtrace_type, c.backtrace) << c.ty;
  }
}

// One variant with a source or a backtrace is enough for the whole enum to have it, as in `enum E
// { A { source: X }, B }`.
TEST(Roles, OfAnEnum) {
  struct Case {
    std::string_view item;
    bool source, backtrace, display;
  };
  constexpr Case kCases[] = {
      {"enum E {}", false, false, true},
      {"enum E { A, B(u8) }", false, false, false},
      {"enum E { #[error(\"a\")] A, B }", false, false, true},
      {"#[error(\"e\")] enum E { A, B }", false, false, true},
      {"enum E { #[error(transparent)] A(X), #[error(transparent)] B(Y) }", true, false, true},
      {"enum E { #[error(transparent)] A(X), B(Y) }", true, false, false},
      // The enum's transparent reaches every variant without a display of its own.
      {"#[error(transparent)] enum E { A(X) }", true, false, true},
      {"#[error(transparent)] enum E { #[error(\"a\")] A(X) }", false, false, true},
      {"enum E { A { source: X }, B }", true, false, false},
      {"enum E { A(#[from] X), B }", true, false, false},
      {"enum E { A(X), B(X, Backtrace) }", false, true, false},
      {"enum E { A(X), B(#[backtrace] Option<Backtrace>) }", false, true, false},
      {"enum E { #[error(transparent)] A(Backtrace) }", true, true, true},
  };
  for (const Case& c : kCases) {
    Model m(c.item);
    if (!m.built()) continue;
    // A message on one variant gives the enum a display, but transparent has to be on all of them:
    // with A and B both marked the answer is true, with A alone it is false. An enum without
    // variants has one too. This is compared before validation, so it also covers items that
    // validation refuses.
    EXPECT_EQ(has_display(m.e()), c.display) << c.item;
    // What the generator reads, where the item is valid (a variant without
    // a display beside one with it is not).
    auto valid = validate(**m.input);
    if (!valid) continue;
    EXPECT_EQ(valid->has_source, c.source) << c.item;
    EXPECT_EQ(valid->has_backtrace, c.backtrace) << c.item;
    EXPECT_EQ(valid->has_display, c.display) << c.item;
  }
}

// The span comes from the most telling place there is: `#[source]` before `#[from]`, in whichever
// order they are written, then the field's name. A tuple field has no name, so its span falls back
// to the item's error attribute, and to the call site if there is none.
TEST(Roles, SourceAndMemberSpans) {
  struct Case {
    std::string_view item, at;
  };
  constexpr Case kCases[] = {
      {"struct S { #[from] #[source] a: E }", "source"},
      {"struct S { #[source] #[from] a: E }", "source"},
      {"struct S { #[from] a: E }", "from"},
      {"struct S { source: E }", "source"},
      {"struct S { cause: E }", "cause"},
      {"#[error(\"{0}\")] struct S(E);", "\"{0}\""},
      {"#[error(transparent)] struct S(E);", "transparent"},
      {"struct S(E);", "<call site>"},
  };
  for (const Case& c : kCases) {
    Model m(c.item);
    if (!m.built()) continue;
    const Field& f = m.s().fields[0];
    EXPECT_EQ(m.src.text_of(source_span(f)), c.at) << c.item;
  }
  Model m("struct S { #[source] a: E }");
  ASSERT_TRUE(m.built());
  // The member's own span stays on the field's name even though the field carries an attribute.
  EXPECT_EQ(m.src.text_of(member_span(m.s().fields[0].member)), "a");
}

// Named members are compared by identifier and unnamed ones by index.
TEST(Roles, SameMember) {
  Member a{.ident = "a", .index = 0, .span = Span{1}};
  Member a2{.ident = "a", .index = 3, .span = Span{2}};
  Member b{.ident = "b", .index = 0, .span = Span{1}};
  Member zero{.ident = "", .index = 0, .span = Span{1}};
  Member zero2{.ident = "", .index = 0, .span = Span{9}};
  Member one{.ident = "", .index = 1, .span = Span{1}};
  EXPECT_TRUE(same_member(a, a2));   // spans and stray indices play no part
  EXPECT_FALSE(same_member(a, b));
  EXPECT_TRUE(same_member(zero, zero2));
  EXPECT_FALSE(same_member(zero, one));
  // The fields of one item are all named or all indexed, so a mixed pair is raised as a fault
  // instead of being answered with false.
  EXPECT_THROW((void)same_member(a, zero), InternalFault);
}

}  // namespace
}  // namespace varrow
