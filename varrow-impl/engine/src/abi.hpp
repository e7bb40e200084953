// The wire format of the C boundary (described in varrow/abi.h), exposed for
// the tools and tests that drive the engine the way the compiler does.
#pragma once

#include "token.hpp"

namespace varrow {

// Decodes an item encoded as the compiler side sends it into a stream of
// `pool`; the leaves are marked verbatim. The pool borrows `data` for their
// text, so `data` must outlive the use of the tokens. On failure returns
// nullopt and sets `why`.
Optional<TokenStream> decode_input(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why);
// Lexes one text run of an answer, appending its tokens to `out`; false when
// the text is not a token stream.
using RunLexer = bool (*)(TextPool& pool, Str text, TokenStream& out);
// Decodes an answer of the engine: text runs are lexed back by `lex_run`
// (call-site spans) and references resolve to the leaves of `input`, the
// stream the engine was given, of the same pool (without it, a reference
// does not decode). The text is copied into the pool. On failure returns
// nullopt and sets `why`. The spans the answer made go to `made`. The
// engine itself never decodes an answer: decode_output (tools/decode.hpp)
// calls this with the lexer.
Optional<TokenStream> decode_records(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                     const TokenStream* input, SpanTable* made, RunLexer lex_run);
// Encodes an answer of the engine: the spans it made first, then runs of
// call-site tokens as text, verbatim leaves by reference, the rest as records.
Vec<std::uint8_t> encode(const TokenStream& s, const SpanTable& spans = {});
// Encodes with fresh span ids 1..n, as the compiler side does; used to turn
// a lexed item into the engine's input format.
Vec<std::uint8_t> encode_input(const TokenStream& s);

}  // namespace varrow
