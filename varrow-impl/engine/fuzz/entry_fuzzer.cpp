// The C entry, the way the compiler drives it. The first byte picks how the
// rest is read:
//   even: Rust text, lexed and encoded as the compiler would send it; the
//         engine must answer with tokens that decode against that input and
//         print as the expansion itself does (text runs lex back exactly);
//   odd:  raw bytes handed to the entry as they are; it must answer, and
//         never crash, with tokens or a refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "abi.hpp"
#include "decode.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "varrow/abi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool raw = data[0] & 1;
  ++data;
  --size;
  if (raw) {
    varrow_buf out{nullptr, 0};
    int status = varrow_expand(data, size, &out);
    if (status != VARROW_OK && status != VARROW_BAD_INPUT) std::abort();
    varrow_free(out);
    return 0;
  }
  varrow::Lexed lexed = varrow::lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  varrow::Vec<std::uint8_t> wire = varrow::encode_input(lexed.tokens);
  varrow::String why;
  varrow::TextPool pool;
  auto sent = varrow::decode_input(pool, wire.data(), wire.size(), &why);
  if (!sent) std::abort();
  varrow_buf out{nullptr, 0};
  int status = varrow_expand(wire.data(), wire.size(), &out);
  if (status != VARROW_OK) std::abort();
  auto back = varrow::decode_output(pool, out.ptr, out.len, &why, &*sent);
  varrow_free(out);
  if (!back) std::abort();
  if (varrow::print(*back) != varrow::print(varrow::run_derive(*sent).tokens)) std::abort();
  return 0;
}
