// The engine's answers, decoded as the compiler side reads them, for the
// expander, the tests and the fuzzers.
#pragma once

#include "abi.hpp"

namespace varrow {

// Decodes an answer of the engine: text runs are lexed back (call-site
// spans) and references resolve to the leaves of `input`, the stream the
// engine was given, of the same pool (without it, a reference does not
// decode). The text is copied into the pool. On failure returns nullopt and
// sets `why`. The spans the answer made go to `made`. The engine itself
// never decodes an answer.
Optional<TokenStream> decode_output(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                    const TokenStream* input = nullptr, SpanTable* made = nullptr);

}  // namespace varrow
