// Any bytes: the lexer ends with tokens or an error, never a crash; and
// what it reads, printed readably, reads back as the same tokens.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lexer.hpp"
#include "pretty.hpp"
#include "printer.hpp"

namespace {

bool same(const varrow::TokenStream& a, const varrow::TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const varrow::Token& x = a.toks[i];
    const varrow::Token& y = b.toks[i];
    if (x.kind != y.kind || x.ch != y.ch) return false;
    if (x.has_text() ? a.text(x) != b.text(y) : x.kind != varrow::Kind::Punct && x.skip() != y.skip()) return false;
    if (x.kind == varrow::Kind::Punct && x.spacing() != y.spacing()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  varrow::Lexed lexed = varrow::lex(text);
  if (lexed.error) return 0;
  varrow::String pretty = varrow::print_pretty(lexed.tokens);
  varrow::Lexed again = varrow::lex(pretty);
  if (again.error || !same(lexed.tokens, again.tokens)) std::abort();
  (void)varrow::print(lexed.tokens);
  return 0;
}
