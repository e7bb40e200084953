#include "varrow/abi.h"

#include <gtest/gtest.h>

#include "abi.hpp"
#include "expand.hpp"
#include "test_util.hpp"

namespace varrow {
namespace {

using test::Source;

TEST(Abi, RoundTripThroughTheCEntry) {
  Source src("#[error] struct E<T>(T) where T: Copy;");
  auto in = encode_input(src.tokens());
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK);
  String why;
  auto tokens = decode_output(src.pool(), out.ptr, out.len, &why, &src.tokens());
  varrow_free(out);
  ASSERT_TRUE(tokens) << why;
  std::string printed = str(print(*tokens));
  EXPECT_EQ(printed.rfind(":: core :: compile_error !", 0), 0u) << printed;
  EXPECT_NE(printed.find("for < 'workaround >"), std::string::npos);
}

TEST(Abi, InputTokensGoBackByReference) {
  Source src("struct E<T>(T) where T: Copy;");
  auto in = encode_input(src.tokens());
  String why;
  TextPool pool;
  auto decoded = decode_input(pool, in.data(), in.size(), &why);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->toks[0].verbatim());
  TokenStream s(pool);
  s.push(decoded->toks[1]);  // the identifier `E`, unchanged
  s.ident("F", decoded->toks[1].span);
  auto bytes = encode(s);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[1], 'R');
  EXPECT_EQ(bytes[6], 'I');
}

// Runs of call-site tokens travel as text; they must lex back to the same
// tokens, and every token with a span of its own must keep it.
TEST(Abi, CallSiteRunsTravelAsTextAndComeBackTheSame) {
  Source src("struct E;");
  auto in = encode_input(src.tokens());
  String why;
  TextPool pool;
  auto sent = decode_input(pool, in.data(), in.size(), &why);
  ASSERT_TRUE(sent) << why;
  const Token& name = sent->toks[1];  // `E`, span 2

  TokenStream s(pool);
  s.punct('#');
  std::size_t attr = s.open(Delimiter::Bracket);
  s.ident("allow");
  std::size_t args = s.open(Delimiter::Parenthesis);
  s.ident("r#type");
  s.close(args);
  s.close(attr);
  s.ident("impl");
  s.puncts("::");
  s.ident("core");
  s.push(name);  // by reference
  std::size_t body = s.open(Delimiter::Brace);
  s.ident("fn");
  s.lifetime("_request");
  s.puncts("=>");
  s.punct('=');
  s.punct('>');
  s.literal("\"a {b} \\\" c\"");
  s.literal("-1");
  s.ident("x", Span{2});
  std::size_t none = s.open(Delimiter::None);
  s.ident("y");
  s.ident("z");
  s.close(none);
  s.puncts("::");
  s.ident("w");
  s.literal("1u8");
  s.close(body);

  auto bytes = encode(s);
  auto back = decode_output(pool, bytes.data(), bytes.size(), &why, &*sent);
  ASSERT_TRUE(back) << why;
  ASSERT_EQ(back->toks.size(), s.toks.size()) << print(*back);
  for (std::size_t i = 0; i < s.toks.size(); ++i) {
    const Token& a = s.toks[i];
    const Token& b = back->toks[i];
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.has_text(), b.has_text()) << i;
    if (a.has_text()) {
      EXPECT_EQ(s.text(a), back->text(b)) << i;
    }
    EXPECT_EQ(a.ch, b.ch) << i;
    EXPECT_EQ(a.delim(), b.delim()) << i;
    EXPECT_EQ(a.span, b.span) << i;
    if (a.is_open() || a.is_close()) {
      EXPECT_EQ(a.skip(), b.skip()) << i;
      EXPECT_EQ(a.delim_span(), b.delim_span()) << i;
    }
    // Spacing decides how punctuation glues; after a joint `'` comes a name.
    if (a.kind == Kind::Punct && i + 1 < s.toks.size() && s.toks[i + 1].kind == Kind::Punct) {
      EXPECT_EQ(a.spacing(), b.spacing()) << i;
    }
  }
  // The record tags, in order ('S' for each text run).
  std::string tags;
  auto u32_at = [&](std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  for (std::size_t at = 1; at < bytes.size();) {
    const char tag = static_cast<char>(bytes[at]);
    tags += tag;
    at += tag == 'O' ? 14 : tag == 'C' ? 1 : tag == 'P' ? 7 : tag == 'R' ? 5
        : tag == 'S' ? 5 + u32_at(at + 1) : 9 + u32_at(at + 5);
  }
  // `# [allow (r#type)] impl :: core`, `E` by reference, the brace group
  // (it holds `x`), a run up to `x`, `x`, the invisible group, a run.
  EXPECT_EQ(tags, "SROSLIOIICSC");
}

TEST(Abi, RejectsMalformedInputWithAMessage) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {9},
      {VARROW_WIRE_VERSION, 'O', 0, 1, 0, 0, 0},
      {VARROW_WIRE_VERSION, 'C'},
      {VARROW_WIRE_VERSION, 'O', 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'C'},
      {VARROW_WIRE_VERSION, 'I', 1, 0, 0, 0, 200, 0, 0, 0, 'x'},
      {VARROW_WIRE_VERSION, 'Z'},
  };
  for (const auto& b : bad) {
    varrow_buf out{nullptr, 0};
    EXPECT_EQ(varrow_expand(b.data(), b.size(), &out), VARROW_BAD_INPUT);
    EXPECT_GT(out.len, 0u);
    varrow_free(out);
  }
  EXPECT_EQ(varrow_expand(nullptr, 0, nullptr), VARROW_INTERNAL);
}

TEST(Abi, DeepNestingIsRefusedCleanly) {
  std::vector<std::uint8_t> b{VARROW_WIRE_VERSION};
  const int depth = 100000;
  b.insert(b.end(), {'I', 0, 0, 0, 0, 6, 0, 0, 0, 's', 't', 'r', 'u', 'c', 't'});
  b.insert(b.end(), {'I', 0, 0, 0, 0, 1, 0, 0, 0, 'S'});
  for (int i = 0; i < depth; ++i) b.insert(b.end(), {'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < depth; ++i) b.push_back('C');
  b.insert(b.end(), {'P', 0, 0, 0, 0, ';', 0});
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(b.data(), b.size(), &out), VARROW_OK);
  String why;
  TextPool pool;
  auto tokens = decode_output(pool, out.ptr, out.len, &why);
  varrow_free(out);
  ASSERT_TRUE(tokens);
  const std::string printed = str(print(*tokens));
  EXPECT_NE(printed.find("nested too deeply"), std::string::npos) << printed.substr(0, 200);
}

// The C entry encodes each implementation as soon as it is made; the bytes
// must be those of encoding the whole expansion at once, also when the
// derive fails after some of it was written.
TEST(Abi, EncodingInPiecesGivesTheBytesOfTheWhole) {
  constexpr std::string_view kItems[] = {
      "struct E;",
      "#[error(\"a {0}\")] struct E(#[from] std::io::Error);",
      "enum E { #[error(\"x\")] A(#[from] io::Error), #[error(\"y\")] B { #[source] s: Box<dyn Error> },"
      " #[error(transparent)] C(fmt::Error), #[error(\"z\")] D(#[from] u8, std::backtrace::Backtrace) }",
      "enum E<T: Debug> { #[error(\"{0:?}\")] A(T), #[error(\"b\")] B }",
      "enum E { A }",  // rejected: no display
      "enum VarrowInjectLateFault { #[error(\"a\")] A(#[source] io::Error), #[error(\"b\")] B }",
  };
  for (std::string_view text : kItems) {
    Source src(text);
    auto in = encode_input(src.tokens());
    varrow_buf out{nullptr, 0};
    ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK) << text;
    const std::vector<std::uint8_t> streamed(out.ptr, out.ptr + out.len);
    varrow_free(out);

    TextPool pool;
    String why;
    auto sent = decode_input(pool, in.data(), in.size(), &why);
    ASSERT_TRUE(sent) << why;
    Outcome whole = run_derive(*sent);
    EXPECT_EQ(vec(encode(whole.tokens)), streamed) << text;
  }
}

}  // namespace
}  // namespace varrow
