// The wire format of the C boundary (described in varrow/abi.h), exposed for
// the tools and tests that drive the engine the way the compiler does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "token.hpp"

namespace varrow {

// Decodes an encoded token stream; the leaves are marked verbatim. A stream
// the engine produced may refer back to leaves of the `input` it was given
// ('R' records); without `input` such a stream does not decode. On failure
// returns nullopt and sets `why`.
std::optional<TokenStream> decode(const std::uint8_t* data, std::size_t len, std::string* why,
                                  const TokenStream* input = nullptr);
// Encodes a token stream; verbatim leaves go back by reference.
std::vector<std::uint8_t> encode(const TokenStream& s);
// Encodes with fresh span ids 1..n, as the compiler side does; used to turn
// a lexed item into the engine's input format.
std::vector<std::uint8_t> encode_input(const TokenStream& s);

}  // namespace varrow
