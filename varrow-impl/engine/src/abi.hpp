// The wire format of the C boundary (described in varrow/abi.h), exposed for
// the tools and tests that drive the engine the way the compiler does.
#pragma once

#include "token.hpp"

namespace varrow {

// A little-endian u32 of the wire format.
inline std::uint32_t read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Whether `data` starts with the version of the wire format this engine
// speaks; if not, sets `why`.
bool wire_version_ok(const std::uint8_t* data, std::size_t len, String* why);
// Decodes an item encoded as the compiler side sends it into a stream of
// `pool`; the leaves are marked verbatim. The pool borrows `data` for their
// text, so `data` must outlive the use of the tokens. On failure returns
// nullopt and sets `why`.
Optional<TokenStream> decode_input(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why);
// Encodes an answer of the engine: the spans it made first, then runs of
// call-site tokens as text, verbatim leaves by reference, the rest as records.
Vec<std::uint8_t> encode(const TokenStream& s, const SpanTable& spans = {});
// Encodes with fresh span ids 1..n, as the compiler side does; used to turn
// a lexed item into the engine's input format.
Vec<std::uint8_t> encode_input(const TokenStream& s);

}  // namespace varrow
