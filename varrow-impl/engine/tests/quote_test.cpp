#include "quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer.hpp"
#include "printer.hpp"
#include "std_bridge.hpp"

namespace varrow {
namespace {

// Every group's Open and Close point at each other, whatever the holes put
// between them.
void expect_groups_match(const TokenStream& s) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Token& t = s.toks[i];
    if (t.kind == Kind::Open) open.push_back(i);
    if (t.kind != Kind::Close) continue;
    ASSERT_FALSE(open.empty()) << "Close without Open at " << i;
    const std::size_t at = open.back();
    open.pop_back();
    EXPECT_EQ(s.toks[at].skip(), i - at) << "Open at " << at;
    EXPECT_EQ(t.skip(), i - at) << "Close at " << i;
    EXPECT_EQ(s.toks[at].delim(), t.delim()) << "group at " << at;
  }
  EXPECT_TRUE(open.empty());
}

// Holes of every size inside groups with and without holes of their own, at
// several depths: the output prints as the text with the holes filled, and
// every group's distances are those of the tokens around it.
TEST(Template, HolesInsideNestedGroupsKeepTheGroupsWhole) {
  static const Template t("a ( b { #x } c ( d e ) ) [ #y ] { f ( #x ) g } #z h");
  TextPool pool;
  TokenStream x(pool), y(pool), empty(pool);
  x.ident("p");
  x.punct(',');
  x.ident("q");
  const std::size_t g = y.open(Delimiter::Parenthesis);
  y.literal("1");
  y.close(g);
  struct Case {
    const TokenStream& x;
    const TokenStream& y;
    std::string want;
  };
  const Case cases[] = {
      {x, y, "a (b {p , q} c (d e)) [(1)] {f (p , q) g} h"},
      {empty, y, "a (b {} c (d e)) [(1)] {f () g} h"},
      {x, empty, "a (b {p , q} c (d e)) [] {f (p , q) g} h"},
  };
  for (const Case& c : cases) {
    TokenStream out(pool);
    out.ident("before");  // the template starts inside a stream
    t.emit(out, {{"x", c.x}, {"y", c.y}});
    expect_groups_match(out);
    EXPECT_EQ(str(print(out)), "before " + c.want);
  }
  // Holes the caller writes, which may add groups of their own.
  TokenStream out(pool);
  auto nested = [](TokenStream& o) {
    const std::size_t a = o.open(Delimiter::Brace);
    const std::size_t b = o.open(Delimiter::Bracket);
    o.ident("w");
    o.close(b);
    o.close(a);
  };
  TemplateWriter w(t, out);
  w.to("x");
  nested(out);
  w.to("y");
  w.to("x");
  nested(out);
  w.to("z");
  out.append(x);
  w.end();
  expect_groups_match(out);
  EXPECT_EQ(str(print(out)), "a (b {{[w]}} c (d e)) [] {f ({[w]}) g} p , q h");
}

// A writer must reach every hole, in order and by its name: anything else
// is a fault of the derive's own code.
TEST(Template, AWriterReachesEveryHoleInOrder) {
  static const Template t("a #x b ( #y ) c");
  TextPool pool;
  auto written = [&](auto steps) {
    TokenStream out(pool);
    TemplateWriter w(t, out);
    try {
      steps(w);
    } catch (const InternalFault&) {
      return std::string("fault");
    }
    return str(print(out));
  };
  EXPECT_EQ(written([](TemplateWriter& w) { w.to("x"); w.to("y"); w.end(); }), "a b () c");
  EXPECT_EQ(written([](TemplateWriter& w) { w.to("y"); }), "fault");            // out of order
  EXPECT_EQ(written([](TemplateWriter& w) { w.to("x"); w.end(); }), "fault");   // a hole left out
  EXPECT_EQ(written([](TemplateWriter& w) { w.to("x"); w.to("y"); w.to("x"); }), "fault");  // past the end
}

// The span given to emit goes on every token the template makes, delimiters
// included; what the holes bring keeps its own spans.
TEST(Template, TheSpanGoesOnTheTemplatesOwnTokens) {
  static const Template t("x :: y ( #h ) [ z ]");
  TextPool pool;
  TokenStream h(pool);
  h.ident("held", Span{7});
  for (Span span : {kCallSite, Span{42}}) {
    TokenStream out(pool);
    t.emit(out, {{"h", h}}, span);
    ASSERT_EQ(str(print(out)), "x :: y (held) [z]");
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Token& tok = out.toks[i];
      const bool held = tok.kind == Kind::Ident && out.text(tok) == "held";
      EXPECT_EQ(tok.span, held ? Span{7} : span) << i;
      if (tok.kind == Kind::Open || tok.kind == Kind::Close) {
        EXPECT_EQ(tok.delim_span(), span) << i;
      }
    }
  }
}

// A template's words enter a call's pool once, wherever that pool's text
// already ends, and read back right from every emission.
TEST(Template, WordsReadBackFromThePoolOfEachCall) {
  static const Template t("fn #name ( ) -> \"text\" { body }");
  for (const char* before : {"", "some text first"}) {
    TextPool pool;
    TokenStream out(pool);
    if (*before) out.ident(before);
    TokenStream name(pool);
    name.ident("f");
    t.emit(out, {{"name", name}});
    t.emit(out, {{"name", name}});
    const std::string once = "fn f () -> \"text\" {body}";
    EXPECT_EQ(str(print(out)), (*before ? std::string(before) + " " : "") + once + " " + once);
  }
}

// A template reads its text as the lexer does: the same tokens, spacing
// included, for every shape of text the derive's templates use.
TEST(Template, ReadsTextAsTheLexerDoes) {
  constexpr const char* kTexts[] = {
      "#[allow(unused_qualifications)] #[automatically_derived] impl X for Y {}",
      "fn f(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result { a }",
      "std::error::Error + 'static",
      "&'a T",
      "match self { A::B { x: ref y } => *y, _ => {} }",
      "#![x] a:: ::b <= >>= .. ..= ?",
      "f(\"text\", \"with \\\" quote\")",
      "x::#hole y",
  };
  for (const char* text : kTexts) {
    const Template t(text);
    TextPool pool;
    TokenStream out(pool);
    t.emit(out);
    Lexed lexed = lex(text);
    ASSERT_FALSE(lexed.error) << text;
    std::string want = str(print(lexed.tokens));
    // A hole that is given nothing emits nothing, and the punctuation before
    // it is alone.
    if (std::string(text).find("#hole") != std::string::npos) want = "x :: y";
    EXPECT_EQ(str(print(out)), want) << text;
  }
}

// On its way to the encoder, a stream takes a template's fixed pieces of
// three tokens or more as one printed Text token each. It prints as the
// same template written token by token, with what the holes bring kept as
// tokens; a template written at a span of its own writes tokens only.
TEST(Template, FixedPiecesGoAsPrintedRuns) {
  const struct {
    const char* text;
    std::size_t printed;  // Text tokens at the call site
  } kCases[] = {
      {"a b", 0},
      {"a b c", 1},
      {"x :: y ( #h ) [ z ]", 2},        // `x :: y`, `[z]`; the group around the hole is tokens
      {"#h a . b ( ) ; #h", 1},
      {"f(\"text\", \"with \\\" quote\") + 'a ::", 1},
      {"a & #h b :: c", 1},              // `a &` is two tokens, which stay tokens
  };
  for (const auto& c : kCases) {
    // A pool of its own for each template, which is keyed by its address.
    const Template t(c.text);
    TextPool pool;
    TokenStream h(pool);
    h.ident("held", Span{7});
    for (Span span : {kCallSite, Span{42}}) {
      TokenStream plain(pool), printed(pool);
      printed.printed_runs = true;
      for (TokenStream* out : {&plain, &printed}) {
        out->ident("before");
        t.emit(*out, {{"h", h}}, span);
        out->punct(';');
      }
      EXPECT_EQ(str(print(printed)), str(print(plain))) << c.text;
      std::size_t texts = 0;
      for (const Token& tok : printed.toks) texts += tok.kind == Kind::Text;
      EXPECT_EQ(texts, span == kCallSite ? c.printed : 0) << c.text;
    }
  }
}

}  // namespace
}  // namespace varrow
