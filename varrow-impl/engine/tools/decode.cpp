/*
 * Decodes engine output by passing the record decoder a lexer callback for text runs.
 */
#include "decode.hpp"

#include "lexer.hpp"

namespace varrow {
namespace {

bool lex_run(TextPool& pool, Str text, TokenStream& out) {
  // Token text lives in the caller's pool, so it outlives `run`.
  Lexed run = lex(pool, text);
  // The lexer's message and offset are dropped; `out` stays untouched.
  if (run.error) return false;
  out.append(run.tokens);
  return true;
}

}  // namespace

Optional<TokenStream> decode_output(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                    const TokenStream* input, SpanTable* made) {
  return decode_records(pool, data, len, why, input, made, &lex_run);
}

}  // namespace varrow
