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
// Encodes an answer of the engine: the spans it made first, then runs of
// call-site tokens as text, verbatim leaves by reference, the rest as records.
Vec<std::uint8_t> encode(const TokenStream& s, const SpanTable& spans = {});
// Encodes with fresh span ids 1..n, as the compiler side does; used to turn
// a lexed item into the engine's input format.
Vec<std::uint8_t> encode_input(const TokenStream& s);

}  // namespace varrow
