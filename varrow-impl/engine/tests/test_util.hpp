// Shared helpers of the engine tests: lex text, run the derive, and read
// spans back as the source text they cover.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "expand.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "syntax.hpp"

namespace varrow::test {

// Lexed text that must lex; the source stays alive for span lookups.
struct Source {
  std::string text;
  Lexed lexed;
  explicit Source(std::string_view t) : text(t), lexed(lex(text)) {
    EXPECT_FALSE(lexed.error) << "cannot lex: " << text << ": " << (lexed.error ? lexed.error->message : "");
  }
  const TokenStream& tokens() const { return lexed.tokens; }
  // The source text from the start of `first` to the end of `last`.
  std::string text_of(Span first, Span last) const {
    auto a = lexed.map.range(first), b = lexed.map.range(last);
    if (!a || !b) return "<call site>";
    if (b->end < a->begin) return "<reversed>";
    return text.substr(a->begin, b->end - a->begin);
  }
  std::string text_of(const Error& e) const { return text_of(e.first, e.last); }
  std::string text_of(Span s) const { return text_of(s, s); }
};

// The canonical printed form of some Rust text.
inline std::string canon(std::string_view text) {
  Lexed l = lex(text);
  EXPECT_FALSE(l.error) << text;
  return print(l.tokens);
}

}  // namespace varrow::test
