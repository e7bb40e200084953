#include "varrow/abi.h"

#include <gtest/gtest.h>

#include "abi.hpp"
#include "test_util.hpp"

namespace varrow {
namespace {

using test::Source;

TEST(Abi, RoundTripThroughTheCEntry) {
  Source src("#[error] struct E<T>(T) where T: Copy;");
  std::vector<std::uint8_t> in = encode_input(src.tokens());
  varrow_buf out{nullptr, 0};
  ASSERT_EQ(varrow_expand(in.data(), in.size(), &out), VARROW_OK);
  std::string why;
  auto tokens = decode(out.ptr, out.len, &why, &src.tokens());
  varrow_free(out);
  ASSERT_TRUE(tokens) << why;
  std::string printed = print(*tokens);
  EXPECT_EQ(printed.rfind(":: core :: compile_error !", 0), 0u) << printed;
  EXPECT_NE(printed.find("for < 'workaround >"), std::string::npos);
}

TEST(Abi, InputTokensGoBackByReference) {
  Source src("struct E<T>(T) where T: Copy;");
  std::vector<std::uint8_t> in = encode_input(src.tokens());
  std::string why;
  auto decoded = decode(in.data(), in.size(), &why);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->toks[0].verbatim);
  TokenStream s;
  s.push(decoded->toks[1]);  // the identifier `E`, unchanged
  s.ident("F", decoded->toks[1].span);
  std::vector<std::uint8_t> bytes = encode(s);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[1], 'R');
  EXPECT_EQ(bytes[6], 'I');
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
  std::string why;
  auto tokens = decode(out.ptr, out.len, &why);
  varrow_free(out);
  ASSERT_TRUE(tokens);
  EXPECT_NE(print(*tokens).find("nested too deeply"), std::string::npos) << print(*tokens).substr(0, 200);
}

}  // namespace
}  // namespace varrow
