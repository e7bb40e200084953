// Tokens and token streams: plain values shared by every layer.
//
// A token stream is flat: a group is an Open token, its contents, and a
// Close token; the Open token knows the distance to its Close. Copying a
// balanced run of tokens therefore copies whole groups with no fix-up, and
// stepping over a group is one addition.
#pragma once

#include "base.hpp"

namespace varrow {

// An opaque source location: an index into the span table the compiler side
// keeps for one call. 0 is the call site.
struct Span {
  std::uint32_t id = 0;
  friend bool operator==(Span, Span) = default;
};
inline constexpr Span kCallSite{};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };
enum class Kind : std::uint8_t { Ident, Punct, Literal, Open, Close };

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of a delimiter; an invisible group has none (0).
constexpr char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : d == Delimiter::Brace ? '{' : 0;
}
constexpr char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : d == Delimiter::Brace ? '}' : 0;
}

struct Token {
  // Ident: the identifier as written ("r#" kept for raw identifiers).
  // Literal: the literal's source text. Empty otherwise.
  String text;
  Kind kind = Kind::Punct;
  Delimiter delim = Delimiter::None;  // Open and Close
  Spacing spacing = Spacing::Alone;   // Punct
  char ch = 0;                        // Punct
  // True for a leaf that is exactly the input token whose id is `span`; such a
  // token may be sent back to the compiler by reference. Cleared by any
  // change of text or span.
  bool verbatim = false;
  Span span;         // leaf: its span; Open and Close: the whole group
  Span open, close;  // Open and Close: the two delimiters
  std::uint32_t skip = 0;  // Open: its Close is at index + skip; Close: its Open at index - skip

  [[nodiscard]] bool is_ident() const { return kind == Kind::Ident; }
  [[nodiscard]] bool is_ident(Str s) const { return kind == Kind::Ident && text == s; }
  [[nodiscard]] bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  [[nodiscard]] bool is_literal() const { return kind == Kind::Literal; }
  [[nodiscard]] bool is_open() const { return kind == Kind::Open; }
  [[nodiscard]] bool is_open(Delimiter d) const { return kind == Kind::Open && delim == d; }
  [[nodiscard]] bool is_close() const { return kind == Kind::Close; }
  [[nodiscard]] bool joint() const { return spacing == Spacing::Joint; }
};

// A balanced run of tokens inside some stream that outlives the view.
struct TokenRange {
  const Token* begin = nullptr;
  const Token* end = nullptr;
  [[nodiscard]] bool empty() const { return begin == end; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// Number of tokens of the tree starting at `t` (1 for a leaf).
inline std::size_t tree_size(const Token& t) { return t.kind == Kind::Open ? t.skip + 1 : 1; }

// The span at which a run of tokens starts and ends, for errors that cover a
// whole node. An empty run gives the call site.
Span range_first_span(TokenRange r);
Span range_last_span(TokenRange r);

class TokenStream {
 public:
  Vec<Token> toks;

  [[nodiscard]] bool empty() const { return toks.empty(); }
  [[nodiscard]] std::size_t size() const { return toks.size(); }
  [[nodiscard]] TokenRange range() const { return {toks.data(), toks.data() + toks.size()}; }

  void ident(Str text, Span span = kCallSite);
  void punct(char c, Spacing spacing = Spacing::Alone, Span span = kCallSite);
  // A run of punctuation such as "::" or "->": every character but the last
  // is joint.
  void puncts(Str chars, Span span = kCallSite);
  // A lifetime: a joint '\'' followed by the identifier `name` (no quote).
  void lifetime(Str name, Span span = kCallSite);
  void literal(Str source_text, Span span = kCallSite);

  // Opens a group; returns the handle to pass to close().
  std::size_t open(Delimiter d, Span span = kCallSite);
  std::size_t open(Delimiter d, Span span, Span open_span, Span close_span);
  void close(std::size_t handle);

  void append(TokenRange r);
  void append(const TokenStream& s) { append(s.range()); }
  // Appends one leaf token (not an Open or Close).
  void push(const Token& leaf) { toks.push_back(leaf); }
};

}  // namespace varrow
