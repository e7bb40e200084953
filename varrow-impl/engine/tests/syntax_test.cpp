/*
 * Checks the parser for the items a derive is put on: which shapes it takes, what it says and
 * where when it refuses one, and what the parsed item holds. Most tests lex a text through Source,
 * hand its tokens to syntax::parse_derive_input and read the result back as a tree, as tokens or
 * as the source text between two spans. The Source is kept for as long as the item is examined,
 * since texts and spans are looked up through it. The last two tests leave the parser aside: one
 * takes literals apart and makes new ones, the other turns an Error into tokens.
 */
#include "syntax.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace varrow {
namespace {

using test::canon;
using test::loose;
using test::said;
using test::Source;

// Items the compiler accepts must parse; each row is one shape seen in real code.
constexpr std::string_view kAccepted[] = {
    "struct S;",
    "struct S {}",
    "struct S ();",
    "struct S where;",
    "struct S<T:>(T);",
    "pub(crate) struct S<'a, T: ?Sized + 'a, const N: usize = 3>(&'a T, [u8; N]);",
    "struct S<T>(T) where T: Clone;",
    "struct M<T, const R: usize, const C: usize> where [T; R * C]: { d: [T; R * C] }",
    "struct S<F>(F) where for<'a> F: Fn(&'a str) -> bool, T: Foo<Arg<'a> = ()>;",
    "struct S(Box<<Self as Trait>::Assoc>);",
    "struct S(Vec<Vec<Vec<Vec<Vec<Vec<Vec<u8>>>>>>>, Option<Box<dyn Fn() -> Vec<u8>>>);",
    "struct S<T>(<T as Iterator>::Item, T::Assoc, <<T as A>::B as C>::D);",
    "struct S<T:?Sized>(Box<T>);",
    "struct S(fn(&&str) -> bool, unsafe extern \"system\" fn(), extern \"C\" fn(u8, ...) -> !);",
    "struct S(for<'a> fn(&'a u8), fn(#[attr] x: u8));",
    "enum E { A = 1 + 2, B = foo(3) as isize, C = m!(x), D { a: u32 } = 0x100, F(u8) = size_of::<(u8, u16)>() }",
    "struct S([(); match 1 { _n => 42 }], [u8; N.len()]);",
    "#[derive(Debug, , Default)] #[hell{world}] #[unsafe(no_mangle)] struct S;",
    "struct S(m!(a ..= b), Vec<\"x\">, Foo<{ N + 1 }>, Bar<-1>);",
    "struct S<const N2: usize = { N + 1 }>;",
    "struct r#Foo { r#type: u8, Éfgh: u8 }",
    "struct S(Box<Fn() -> R + Send>, &'static (dyn Error + Send + Sync + 'static));",
    "pub(in self) struct S { pub(in crate::a) x: u8, pub(super) y: u8, pub(self) z: u8 }",
    "struct S(pub (u8, u16), pub(crate) (u8), crate::X);",
    "struct S((), ((u8,), (u8, (u16, u32))), !, _);",
    "struct S { field: T = 0, unsafe f: u8, pub unsafe g: u8 }",
    "struct S<T: for<U> Tr<U> + !Send + [const] Default + ~const Clone + use<'a, T>>(T);",
    "struct S<T>(T) where T: Trait<method(..): Send>, #[cfg(x)] T: Clone;",
    "struct S(impl Trait, dyn for<'a> Fn(&'a u8) + 'static, *const u8, *mut [u8]);",
    "union U { a: u8, b: std::mem::ManuallyDrop<String> }",
    "enum E { A, B(u8, u16), C { x: u8 }, }",
    "enum E<'a, T: 'a> where T: Clone { A(&'a T) }",
    "struct S(Trait<Assoc: Bound, N = 3, M = { 4 }>);",
    "pub struct S(pub crate::Foo, crate::Bar);",
    "struct S<T>(Vec<T>,) where Vec<T>: Clone, Box<Vec<T>>: Send, T: A<B>;",
    "struct S(<u8 as X<Y>>::Z, Vec<Vec<Vec<Vec<Vec<Vec<Vec<u8>>>>>>>);",
    "struct S(a::b::<c>::d<e>::f(g) -> h);",
    "#[x = c\"y\"] #[doc = r#\"a \"b\"\"#] struct S;",
    "struct S<T>(T) where T: for<'a> Foo<'a, Out = &'a u8> + ?Sized, for<'b> &'b T: Into<u8>;",
    "enum E { A = <u8 as Tr>::C, B = -1, C = { 1 + 2 }, D = if a < b { 1 } else { 2 }, F = x!(1, 2) }",
};

// Only acceptance is checked here, and one refused row does not hide the rows after it. What the
// tree looks like is left to the tests further down.
TEST(Syntax, AcceptsEveryShape) {
  for (std::string_view text : kAccepted) {
    Source src(text);
    auto item = syntax::parse_derive_input(src.tokens());
    EXPECT_TRUE(item) << text << "\n  error: " << (item ? "" : item.error().message) << " at "
                      << (item ? "" : src.text_of(item.error()));
  }
}

TEST(Syntax, SeesThroughInvisibleGroups) {
  // What `struct $name { f: $t }` with `$t:ty` produces.
  TextPool pool;
  TokenStream s(pool);
  s.ident("struct");
  s.ident("S");
  std::size_t body = s.open(Delimiter::Brace);
  s.ident("f");
  s.punct(':');
  // A group without delimiters comes from macro expansion and cannot be written as text, so this
  // item is put together token by token.
  std::size_t g = s.open(Delimiter::None);
  s.ident("Vec");
  s.punct('<');
  s.ident("u8");
  s.punct('>');
  s.close(g);
  s.close(body);
  auto item = syntax::parse_derive_input(s);
  ASSERT_TRUE(item) << item.error().message;
  // The group stays in the tree as a node of its own, so the kind is Group and not the Path that
  // `Vec<u8>` has when written directly.
  EXPECT_EQ(item->fields.list[0].ty->kind, syntax::Type::Kind::Group);
}

struct Rejected {
  std::string_view text;
  std::string message;
  std::string_view at;
};
// The end of the input is placed at the closing `)` when the parser is inside a group, as in
// `struct S(::);`, and at the call site when it is not, as for `struct S`. In `a::` the path stops
// before the `::`, which makes `a` a complete field, so what is reported is a missing comma.
const Rejected kRejected[] = {
    {"fn f() {}", "expected one of: `struct`, `enum`, `union`", "fn"},
    {"struct S; struct T;", said(Msg::UnexpectedToken), "struct"},
    {"struct S", "unexpected end of input, expected `where`, `{`, `(`, or `;`", "<call site>"},
    {"enum E { A B }", "expected `,`", "B"},
    // A path's `::` with no segment after it: at the end of the field, at a
    // comma, and at the end of the input.
    {"struct S(a::);", "expected `,`", ":"},
    {"struct S(a::, b);", "expected `,`", ":"},
    {"struct S(::);", "unexpected end of input, expected identifier", ")"},
};

TEST(Syntax, RejectsNonItems) {
  for (const Rejected& c : kRejected) {
    Source src(c.text);
    auto item = syntax::parse_derive_input(src.tokens());
    ASSERT_FALSE(item) << c.text;
    EXPECT_EQ(item.error().message, c.message) << c.text;
    EXPECT_EQ(src.text_of(item.error()), c.at) << c.text;
  }
}

// A parser that recurses once for each level would run out of stack on such input, which would
// bring down the process instead of giving a message. The types are well formed, so their depth is
// the only reason to refuse them.
TEST(Syntax, DeepNestingIsAnErrorNotACrash) {
  std::string ty;
  for (int i = 0; i < 5000; ++i) ty += "Box<";
  ty += "u8";
  for (int i = 0; i < 5000; ++i) ty += ">";
  Source src("struct S(" + ty + ");");
  auto item = syntax::parse_derive_input(src.tokens());
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().message, msg(Msg::NestedTooDeeply));

  // Nesting needs no brackets: each `&` wraps the type behind it in one more reference, so these
  // levels have to count as well.
  std::string refs(5000, '&');
  Source src2("struct S(" + refs + "u8);");
  EXPECT_FALSE(syntax::parse_derive_input(src2.tokens()));

  // Here the depth lies in the token groups themselves, one slice inside another. As with the
  // references, only the refusal is checked and not the message.
  std::string arrays;
  for (int i = 0; i < 1000; ++i) arrays += "[";
  arrays += "u8";
  for (int i = 0; i < 1000; ++i) arrays += "]";
  Source src3("struct S(" + arrays + ");");
  EXPECT_FALSE(syntax::parse_derive_input(src3.tokens()));
}

// One item and the three pieces that an impl for it needs: what follows `impl`, what follows the
// type's name, and the where clause.
struct Split {
  std::string_view item, impl_generics, ty_generics, where_clause;
};
// An impl may not have defaults, so they go while the bounds stay; after the type's name only the
// bare names are left. `'a, T: Clone + 'a = u8, const N: usize = 3` gives `<'a, T: Clone + 'a,
// const N: usize>` and `<'a, T, N>`. The `>` of a `->` must not be taken for the end of the list,
// as in the default `fn() -> u8`. Empty angle brackets and a `where` without predicates give
// nothing at all.
constexpr Split kSplits[] = {
    {"struct S;", "", "", ""},
    {"struct S<>;", "", "", ""},
    {"struct S<T>(T);", "<T>", "<T>", ""},
    {"struct S<'a, T: Clone + 'a = u8, const N: usize = 3>(T);", "<'a, T: Clone + 'a, const N: usize>",
     "<'a, T, N>", ""},
    {"struct S<T = Vec<Vec<u8>>, U: Fn() -> u8 = fn() -> u8>(T, U);", "<T, U: Fn() -> u8>", "<T, U>", ""},
    {"struct S<#[cfg(x)] T, /** doc */ U>(T, U);", "<#[cfg(x)] T, U>", "<T, U>", ""},
    {"struct S<T>(T) where T: Copy;", "<T>", "<T>", "where T: Copy"},
    {"struct S<T> where T: Copy, { t: T }", "<T>", "<T>", "where T: Copy,"},
    {"struct S<T> where { t: T }", "<T>", "<T>", ""},
    {"enum E<T> where T: Fn() -> u8, Vec<T>: Clone { A }", "<T>", "<T>", "where T: Fn() -> u8, Vec<T>: Clone"},
};

TEST(Syntax, SplitsGenericsForImpl) {
  for (const Split& c : kSplits) {
    Source src(c.item);
    auto item = syntax::parse_derive_input(src.tokens());
    ASSERT_TRUE(item) << c.item << ": " << item.error().message;
    TokenStream ig(src.pool()), tg(src.pool()), wc(src.pool());
    item->generics.impl_generics(ig);
    item->generics.ty_generics(tg);
    item->generics.where_clause.to_tokens(wc);
    EXPECT_EQ(loose(ig), canon(c.impl_generics)) << c.item;
    EXPECT_EQ(loose(tg), canon(c.ty_generics)) << c.item;
    EXPECT_EQ(loose(wc), canon(c.where_clause)) << c.item;
  }
}

TEST(Syntax, WhereClauseAppendsPredicates) {
  Source src("struct S<T>(T) where T: Clone;");
  auto item = syntax::parse_derive_input(src.tokens());
  ASSERT_TRUE(item);
  syntax::WhereClause w = item->generics.where_clause;
  TokenStream p(src.pool());
  p.ident("T");
  p.punct(':');
  p.ident("Copy");
  // The pushed predicate brings neither `where` nor a comma; writing the clause supplies whichever
  // is needed.
  w.push(p);
  TokenStream out(src.pool());
  w.to_tokens(out);
  EXPECT_EQ(loose(out), canon("where T: Clone, T: Copy"));

  syntax::WhereClause empty;
  TokenStream none(src.pool());
  empty.to_tokens(none);
  // A clause without predicates must not leave a lone `where` behind. As nothing was written, the
  // same stream can serve the next check.
  EXPECT_TRUE(none.empty());
  empty.push(p);
  empty.to_tokens(none);
  EXPECT_EQ(loose(none), canon("where T: Copy"));
}

TEST(Syntax, TypeStructure) {
  Source src(
      "struct S(std::backtrace::Backtrace, Option<&'a T>, <X as Tr<Y>>::Z, &'static str, [u8; 4], (u8,), (u8));");
  auto item = syntax::parse_derive_input(src.tokens());
  ASSERT_TRUE(item);
  const auto& f = item->fields.list;
  // The fields are read by position below, so a wrong count has to stop the test before an index
  // runs past the end.
  ASSERT_EQ(f.size(), 7u);
  using K = syntax::Type::Kind;
  EXPECT_EQ(f[0].ty->kind, K::Path);
  EXPECT_EQ(f[0].ty->path.segments.size(), 3u);
  EXPECT_EQ(src.tokens().text(*f[0].ty->path.segments.back().ident), "Backtrace");
  const auto& opt = f[1].ty->path.segments[0];
  EXPECT_EQ(opt.args, syntax::PathSegment::Args::Angle);
  ASSERT_EQ(opt.angle.size(), 1u);
  EXPECT_EQ(opt.angle[0].ty->kind, K::Reference);
  // The text of a lifetime comes without its quote: `'a` reads as `a`.
  EXPECT_EQ(src.tokens().text(*opt.angle[0].ty->lifetime), "a");
  // In `<X as Tr<Y>>::Z` the self type X is kept apart from the path, which holds the trait's
  // segment followed by the item's: `Tr` and `Z`, two in all.
  EXPECT_TRUE(f[2].ty->qself);
  ASSERT_EQ(f[2].ty->path.segments.size(), 2u);
  EXPECT_EQ(src.tokens().text(*f[2].ty->path.segments[0].ident), "Tr");
  EXPECT_EQ(src.tokens().text(*f[3].ty->lifetime), "static");
  EXPECT_EQ(f[4].ty->kind, K::Array);
  // The comma alone tells these two apart: `(u8,)` is a tuple of one, `(u8)` is a type in
  // parentheses.
  EXPECT_EQ(f[5].ty->kind, K::Tuple);
  EXPECT_EQ(f[6].ty->kind, K::Paren);
  // A type also keeps the range of its tokens, so the text from the first span to the last gives
  // it back just as it was written.
  EXPECT_EQ(src.text_of(range_first_span(f[1].ty->tokens), range_last_span(f[1].ty->tokens)), "Option<&'a T>");
}

// An item's types live in blocks that the item owns: many fields fill
// several blocks, and the types must stay whole, nested ones included, when
// the item is moved and after the blocks behind them were filled.
TEST(Syntax, TypesOfAnItemStayWholeWhenItIsMoved) {
  const char* const kTypes[] = {"Option<Vec<T>>", "(u8, [i32; 3])", "&'a str", "<T as Tr>::Assoc", "Box<dyn Error + Send>"};
  std::string text = "enum E { ";
  // Two types for each variant make 600 field types, with more nested inside them.
  constexpr int kVariants = 300;
  for (int i = 0; i < kVariants; ++i)
    text += "V" + std::to_string(i) + "(" + kTypes[i % 5] + ", " + kTypes[(i + 2) % 5] + "), ";
  text += "}";
  Source src(text);
  auto parsed = syntax::parse_derive_input(src.tokens());
  ASSERT_TRUE(parsed);
  std::vector<syntax::DeriveInput> moved;
  // The item goes into a vector and out again, and the vector is then cleared, which destroys the
  // object it passed through. A type that still pointed into an earlier owner would be left
  // dangling and show up in the loop below.
  moved.push_back(move(*parsed));
  syntax::DeriveInput item = move(moved.back());
  moved.clear();
  ASSERT_EQ(item.variants.size(), static_cast<std::size_t>(kVariants));
  for (int i = 0; i < kVariants; ++i) {
    const auto& fields = item.variants[i].fields.list;
    ASSERT_EQ(fields.size(), 2u) << i;
    for (int k = 0; k < 2; ++k) {
      const syntax::Type& ty = *fields[k].ty;
      // This index repeats the formula that wrote the text. Variant 4 was given kTypes[4],
      // `Box<dyn Error + Send>`, and for its second field (4 + 2) % 5 = 1, `(u8, [i32; 3])`.
      EXPECT_EQ(src.text_of(range_first_span(ty.tokens), range_last_span(ty.tokens)), kTypes[(i + 2 * k) % 5]) << i;
    }
    const syntax::Type& first = *fields[0].ty;
    if (i % 5 == 0) {
      // Option<Vec<T>>: the types inside the arguments are whole too.
      const syntax::Type& vec = *first.path.segments[0].angle[0].ty;
      EXPECT_EQ(src.text_of(range_first_span(vec.tokens), range_last_span(vec.tokens)), "Vec<T>") << i;
      EXPECT_EQ(vec.path.segments[0].angle[0].ty->kind, syntax::Type::Kind::Path) << i;
    }
    // Remainder 3 is `<T as Tr>::Assoc`, whose self type is held outside the path and so has to
    // survive the moves separately.
    if (i % 5 == 3) {
      EXPECT_TRUE(first.qself) << i;
    }
  }
}

TEST(Syntax, Literals) {
  // Shared by the decoding calls as room for text that has escapes to resolve. A result may lie in
  // it, so each one is used before the next call.
  String scratch;
  EXPECT_EQ(lit_str_value("\"a\\n\\\"b\\u{e9}\\x41\"", scratch), "a\n\"b\xC3\xA9" "A");
  EXPECT_EQ(lit_str_value("r#\"a\"b\"#", scratch), "a\"b");
  // A backslash at the end of a line removes the line break and the blanks that begin the next
  // line.
  EXPECT_EQ(lit_str_value("\"line \\\n    next\"", scratch), "line next");
  EXPECT_FALSE(lit_str_value("\"\\q\"", scratch));
  EXPECT_FALSE(lit_str_value("\"a\"x", scratch));  // a suffix
  const Str plain = "r\"a\"";  // nothing to unescape: a part of the text
  // The value starts two bytes in, behind `r"`, and lies inside the literal, so it is good only
  // while the literal's text lives.
  EXPECT_EQ(lit_str_value(plain, scratch)->data(), plain.data() + 2);
  EXPECT_EQ(make_lit_str("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
  // Direction controls are escaped, every other character is kept: a new
  // literal always lexes, and decodes to the value it was made from.
  EXPECT_EQ(make_lit_str("\u202A\u202E\u2066\u2069 \u2029\u2065\u206A\u200F\u00E9"),
            "\"\\u{202a}\\u{202e}\\u{2066}\\u{2069} \u2029\u2065\u206A\u200F\u00E9\"");
  for (char32_t cp : {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068', U'\u2069'}) {
    std::string value = "x";
    // Writes the character as three UTF-8 bytes by hand: U+202A gives E2, 80 and AA.
    value += static_cast<char>(0xE0 | (cp >> 12));
    value += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    value += static_cast<char>(0x80 | (cp & 0x3F));
    const std::string lit = str(make_lit_str(value));
    // All nine characters begin with the byte E2, so its absence shows that the escape was written
    // and not the character.
    EXPECT_EQ(lit.find('\xE2'), std::string::npos) << lit;
    EXPECT_FALSE(lit_str_plain(value)) << lit;
    auto back = lit_str_value(lit, scratch);
    ASSERT_TRUE(back) << lit;
    EXPECT_EQ(str(*back), value) << lit;
  }
  // Every byte between two letters: written as it is unless it is `"`, `\`,
  // a control or DEL, and read back as it was. `\r` is kept where it ends
  // no line.
  for (int b = 0; b < 256; ++b) {
    const std::string value = std::string("a") + static_cast<char>(b) + "z";
    const std::string lit = str(make_lit_str(value));
    // Bytes from 0x80 up are no valid UTF-8 when they stand alone, yet they count as plain and
    // pass through unchanged both ways.
    const bool as_is = b >= 0x20 && b != '"' && b != '\\' && b != 0x7F;
    EXPECT_EQ(lit == "\"" + value + "\"", as_is) << b;
    EXPECT_EQ(lit_str_plain(value), as_is) << b;
    auto back = lit_str_value(lit, scratch);
    ASSERT_TRUE(back) << b;
    EXPECT_EQ(str(*back), value) << b;
  }
  EXPECT_EQ(lit_str_value("\"a\rb\"", scratch), "a\rb");
  // Rust reads `\r\n` as a single line end, so it decodes to `\n`, unlike the lone `\r` above.
  EXPECT_EQ(lit_str_value("\"a\r\nb\"", scratch), "a\nb");
  EXPECT_EQ(lit_kind("1u8"), LitKind::Int);
  // After `0x` the `f` is a hex digit, so `0x1f32` is an integer, while in `1f32` the same letters
  // are a float suffix.
  EXPECT_EQ(lit_kind("0x1f32"), LitKind::Int);
  EXPECT_EQ(lit_kind("1f32"), LitKind::Float);
  EXPECT_EQ(lit_kind("0.1"), LitKind::Float);
  EXPECT_EQ(lit_kind("1e3"), LitKind::Float);
  EXPECT_EQ(lit_kind("b\"x\""), LitKind::ByteStr);
  EXPECT_EQ(lit_kind("c\"x\""), LitKind::CStr);
  EXPECT_EQ(lit_suffix("1u8"), "u8");
  EXPECT_EQ(lit_suffix("\"x\"sfx"), "sfx");
  EXPECT_EQ(lit_int_value("1_000"), 1000u);
  EXPECT_EQ(lit_int_value("0xff"), 255u);
  // The number is far too large for 64 bits, and the answer is no value rather than a wrapped one.
  EXPECT_FALSE(lit_int_value("99999999999999999999999"));
}

TEST(Syntax, CompileErrorTokens) {
  // The error starts with a single span and is then stretched to a second one, so the tokens have
  // to show both ends. The quotes in the message must come out escaped, since the message becomes
  // a string literal.
  Error e = error_at(Span{7}, "bad \"thing\"");
  e.last = Span{9};
  TextPool pool;
  TokenStream out(pool);
  e.to_compile_error(out);
  EXPECT_EQ(loose(out), canon(R"(::core::compile_error! { "bad \"thing\"" })"));
  EXPECT_EQ(out.toks.front().span, Span{7});  // the path starts at the first span
  EXPECT_EQ(out.toks.back().span, Span{9});   // the braces end at the last
}

}  // namespace
}  // namespace varrow
