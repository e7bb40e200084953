// The engine's answers, decoded as the compiler side reads them, for the
// expander, the tests and the fuzzers.
#pragma once

#include "abi.hpp"

namespace varrow {

// decode_records with the lexer for the text runs.
Optional<TokenStream> decode_output(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                    const TokenStream* input = nullptr, SpanTable* made = nullptr);

}  // namespace varrow
