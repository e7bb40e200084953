// Rust source text -> token stream, for the command-line expander, the tests
// and the fuzzers: they lex items with it, and the text runs of the engine's
// answers when they decode them (decode.hpp). Inside the compiler nothing is
// lexed: the item arrives as tokens, and the templates read their own text
// (quote.cpp), so a user's build does not compile this.
#pragma once

#include "token.hpp"

namespace varrow {

struct ByteRange {
  std::uint32_t begin = 0, end = 0;  // [begin, end) in the source text
};

struct LineCol {
  std::uint32_t line = 1, column = 1;  // both 1-based; column counts bytes
};

// Where each span id of one lexed text points: span id k covers ranges[k - 1].
// Span 0 (the call site) has no range.
struct SourceMap {
  Vec<ByteRange> ranges;
  Vec<std::uint32_t> line_starts;  // byte offset of each line's start

  [[nodiscard]] Optional<ByteRange> range(Span s) const;
  [[nodiscard]] LineCol line_col(std::uint32_t offset) const;
};

struct LexError {
  String message;
  std::uint32_t offset = 0;  // byte offset in the source
};

struct Lexed {
  Box<TextPool> own_pool;  // the pool of `tokens` when lex() made it
  TokenStream tokens;
  SourceMap map;
  Optional<LexError> error;  // set when the text is not a token stream
};

// Every token gets a span id of its own, numbered 1, 2, ... in source order;
// a group gets three consecutive ids when its open delimiter is reached
// (whole group, open delimiter, close delimiter). Doc comments become
// `#[doc = "..."]` (`#![doc = "..."]` for inner ones) whose tokens all cover
// the comment. Groups nested deeper than `max_depth` are an error.
//
// Literals are checked for their extent only (where they end), not for valid
// escapes or suffixes. On an error the result has no tokens and no ranges;
// `map.line_starts` is still filled so the error offset can be shown as
// line:column.
//
// The source is copied into the pool; the tokens' text refers to the copy.
// Without a pool, the result owns one.
Lexed lex(TextPool& pool, Str source, std::uint32_t max_depth = 1024);
Lexed lex(Str source, std::uint32_t max_depth = 1024);

}  // namespace varrow
