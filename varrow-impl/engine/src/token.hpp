// Tokens and token streams: plain values shared by every layer.
//
// A token stream is flat: a group is an Open token, its contents, and a
// Close token, and each end knows the distance to the other. Copying a
// balanced run of tokens therefore copies whole groups with no fix-up, and
// stepping over a group is one addition.
//
// A token is a 16-byte record that owns nothing. An identifier or a literal
// refers to its text by offset and length in a TextPool: one pool per derive
// call holds the text of every token of the call (the input's, by reference
// to the bytes the compiler sent, and every new identifier and literal), and
// every stream of the call points at it. Copying tokens is a memcpy.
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
// Text stands for a run of whole trees that a template wrote with the
// call-site span, already printed (see PrintedRun); only a stream that asks
// for them holds such tokens (TokenStream::printed_runs).
enum class Kind : std::uint8_t { Ident, Punct, Literal, Open, Close, Text };

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of a delimiter; an invisible group has none (0).
constexpr char open_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : d == Delimiter::Brace ? '{' : 0;
}
constexpr char close_char(Delimiter d) {
  return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : d == Delimiter::Brace ? '}' : 0;
}

// The characters a punctuation token can be, as Rust's lexer reads them.
constexpr bool is_punct_char(char c) {
  switch (c) {
    case '~': case '!': case '@': case '#': case '$': case '%': case '^': case '&':
    case '*': case '-': case '+': case '=': case '|': case '\\': case ';': case ':':
    case ',': case '.': case '<': case '>': case '/': case '?':
      return true;
    default:
      return false;
  }
}

// A run of at least kMinPrinted whole token trees, all with the call-site
// span, in the canonical printed form (printer.hpp): a template prints its
// fixed pieces once, and the answer copies the text. Static: it lives as
// long as the template.
struct PrintedRun {
  const char* text;
  std::uint32_t size;
  bool joint_end;  // the last token is joint punctuation: what follows is glued on
};
// Fewer tokens than this are never a printed run: the answer sends such
// short runs as records (see abi.cpp), which need the tokens.
inline constexpr std::uint32_t kMinPrinted = 3;

struct Token {
  Kind kind = Kind::Punct;
  char ch = 0;              // Punct: the character; Open and Close: the Delimiter
  std::uint8_t flags = 0;   // kJoint, kVerbatim
  std::uint8_t pool = 0;    // Ident and Literal: the tag of the pool holding the text
  Span span;                // leaf: its own; Open and Close: the whole group's
  // Ident, Literal: offset and length of the text in its pool (an
  // identifier as written, "r#" kept for raw ones; a literal's source text).
  // Open: the distance to its Close, and the open delimiter's span id.
  // Close: the distance back to its Open, and the close delimiter's span id.
  // Text: the PrintedRun's address.
  std::uint32_t w0 = 0, w1 = 0;

  static constexpr std::uint8_t kJoint = 1;
  // A leaf that is exactly the input token whose id is `span`; such a token
  // may be sent back to the compiler by reference. Never set on new tokens.
  static constexpr std::uint8_t kVerbatim = 2;
  // An Open whose group is still being written: its w0 holds the close
  // delimiter's span until the Close is pushed.
  static constexpr std::uint8_t kUnclosed = 4;

  [[nodiscard]] Delimiter delim() const { return static_cast<Delimiter>(ch); }
  [[nodiscard]] bool joint() const { return (flags & kJoint) != 0; }
  [[nodiscard]] Spacing spacing() const { return joint() ? Spacing::Joint : Spacing::Alone; }
  [[nodiscard]] bool verbatim() const { return (flags & kVerbatim) != 0; }
  [[nodiscard]] std::uint32_t skip() const { return w0; }        // Open, Close
  [[nodiscard]] Span delim_span() const { return Span{w1}; }     // Open, Close: this end's delimiter
  [[nodiscard]] std::uint32_t text_size() const { return w1; }   // Ident, Literal

  [[nodiscard]] bool is_ident() const { return kind == Kind::Ident; }
  [[nodiscard]] bool is_punct(char c) const { return kind == Kind::Punct && ch == c; }
  [[nodiscard]] bool is_literal() const { return kind == Kind::Literal; }
  [[nodiscard]] bool has_text() const { return kind == Kind::Ident || kind == Kind::Literal; }
  [[nodiscard]] bool is_open() const { return kind == Kind::Open; }
  [[nodiscard]] bool is_open(Delimiter d) const { return kind == Kind::Open && ch == static_cast<char>(d); }
  [[nodiscard]] bool is_close() const { return kind == Kind::Close; }

  // The address sits where w0 and w1 are.
  [[nodiscard]] static Token printed(const PrintedRun* run) {
    Token t;
    t.kind = Kind::Text;
    std::memcpy(reinterpret_cast<unsigned char*>(&t) + kRunAt, &run, sizeof run);
    return t;
  }
  [[nodiscard]] const PrintedRun& run() const {
    const PrintedRun* run = nullptr;
    std::memcpy(&run, reinterpret_cast<const unsigned char*>(this) + kRunAt, sizeof run);
    return *run;
  }
  static constexpr std::size_t kRunAt = 8;
};
static_assert(sizeof(Token) == 16 && kTriviallyCopyable<Token>);
static_assert(offsetof(Token, w0) == Token::kRunAt && offsetof(Token, w1) == Token::kRunAt + 4 &&
              sizeof(const PrintedRun*) <= 8);

// Number of tokens of the tree starting at `t` (1 for a leaf).
inline std::size_t tree_size(const Token& t) { return t.kind == Kind::Open ? t.w0 + 1 : 1; }
// The delimiter spans of the group that opens at `open`, in its stream.
inline Span open_span(const Token* open) { return open->delim_span(); }
inline Span close_span(const Token* open) { return open[open->skip()].delim_span(); }

// The text of one derive call. Text is only ever added, and added bytes
// never move, so a Str of the pool stays valid as long as the pool. Offsets
// are 32 bits: a call holds less than 4 GiB of text.
//
// Each pool has a one-byte tag that its tokens carry: reading a token's
// text through another pool is caught (but for one pool in 256) instead of
// reading some other text.
class TextPool {
 public:
  // Room for `expected` bytes is made on first use.
  explicit TextPool(std::size_t expected = 0);
  ~TextPool();
  TextPool(const TextPool&) = delete;
  TextPool& operator=(const TextPool&) = delete;

  [[nodiscard]] std::uint8_t tag() const { return tag_; }
  // Copies `s` in; returns its offset.
  std::uint32_t add(Str s);
  // Refers to `s`, which stays where it is and must outlive the pool's use:
  // the bytes the compiler sent, for the tokens decoded from them.
  std::uint32_t borrow(Str s);
  // Copies `s` in the first time `key` asks; later asks with the same key
  // get the same offset. A template's text enters each call's pool once.
  std::uint32_t add_once(const void* key, Str s);

  [[nodiscard]] Str get(std::uint32_t at, std::uint32_t n) const {
    if (n == 0) return {};
    const Chunk* c = chunks_ + count_ - 1;
    while (at < c->start) --c;
    return {c->data + (at - c->start), n};
  }
  // The text of an identifier or literal of this pool.
  [[nodiscard]] Str text(const Token& t) const {
    VARROW_CHECK(t.pool == tag_);
    return get(t.w0, t.w1);
  }
  [[nodiscard]] bool text_is(const Token& t, Str s) const { return t.w1 == s.size() && text(t) == s; }

 private:
  struct Chunk {
    char* data;
    std::uint32_t start, cap;  // offsets [start, start + cap) live in data
    bool owned;
  };
  static constexpr std::uint32_t kMaxChunks = 40;
  struct Once {
    const void* key;
    std::uint32_t at;
  };
  // The keys of one item fit in the pool's own table.
  static constexpr std::uint32_t kFewOnce = 32;

  void new_chunk(char* data, std::uint32_t cap, bool owned);

  Chunk chunks_[kMaxChunks];
  std::uint32_t count_ = 0;
  std::uint32_t used_ = 0;  // bytes used in the last chunk
  std::uint32_t expected_;
  std::uint8_t tag_;
  // Open addressing by key, null keys the free slots: few_once_ until
  // once_ holds the keys.
  Once few_once_[kFewOnce] = {};
  std::uint32_t once_count_ = 0;
  Vec<Once> once_;
};

// A balanced run of tokens inside some stream that outlives the view.
struct TokenRange {
  const Token* begin = nullptr;
  const Token* end = nullptr;
  [[nodiscard]] bool empty() const { return begin == end; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// The span at which a run of tokens starts and ends, for errors that cover a
// whole node. An empty run gives the call site.
Span range_first_span(TokenRange r);
Span range_last_span(TokenRange r);

// Spans the engine makes during one call: located where one span is, with
// names resolved where another is. Generated code uses them to point at a
// user's token while naming the derive's own bindings, which may live in
// another macro's hygiene context. Their ids have the top bit set and count
// up in the order the spans were made; the answer defines them for the
// compiler side before any record uses them.
inline constexpr std::uint32_t kMadeSpan = 0x80000000u;
constexpr bool is_made(Span s) { return (s.id & kMadeSpan) != 0; }

struct SpanPair {
  Span at;        // where the compiler shows the token
  Span resolved;  // where its names resolve
};

class SpanTable {
 public:
  // A span located at `at` that resolves names where `resolved` does; `at`
  // itself when the two already agree. Either may be a made span.
  Span resolved_at(Span at, Span resolved);
  // The span a made span is shown at (`s` itself for any other span).
  [[nodiscard]] Span location(Span s) const;
  [[nodiscard]] const Vec<SpanPair>& pairs() const { return pairs_; }
  // Appends a pair as the next made span, as the decoder of an answer does.
  Span add(SpanPair p);

 private:
  Vec<SpanPair> pairs_;
};

class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(TextPool& p) : pool(&p) {}

  Vec<Token> toks;
  // Holds the text of the stream's identifiers and literals. A stream
  // without one holds only punctuation and groups, until tokens are
  // appended from a stream that has one.
  TextPool* pool = nullptr;
  // Templates may write their fixed pieces as Text tokens: set only on the
  // derive's output on its way to the C entry's encoder, the one reader
  // that knows them.
  bool printed_runs = false;

  [[nodiscard]] bool empty() const { return toks.empty(); }
  [[nodiscard]] std::size_t size() const { return toks.size(); }
  [[nodiscard]] TokenRange range() const { return {toks.data(), toks.data() + toks.size()}; }
  [[nodiscard]] Str text(const Token& t) const {
    VARROW_CHECK(pool != nullptr);
    return pool->text(t);
  }

  void ident(Str text, Span span = kCallSite);
  // An identifier whose text is fixed for the whole call, such as a string
  // literal: the text enters the pool once, however often it is written.
  void fixed_ident(Str text, Span span = kCallSite);
  void punct(char c, Spacing spacing = Spacing::Alone, Span span = kCallSite);
  // A run of punctuation such as "::" or "->": every character but the last
  // is joint.
  void puncts(Str chars, Span span = kCallSite);
  // A lifetime: a joint '\'' followed by the identifier `name` (no quote).
  void lifetime(Str name, Span span = kCallSite);
  void literal(Str source_text, Span span = kCallSite);
  // A new identifier or literal with its text in this stream's pool, not
  // appended.
  Token make(Kind kind, Str text, Span span);

  // Opens a group; returns the handle to pass to close(). Until then the
  // Open token is kUnclosed and keeps the close delimiter's span where its
  // distance to the Close will be.
  std::size_t open(Delimiter d, Span span = kCallSite) { return open(d, span, span, span); }
  // Here, to be inlined: each end is a few stores, and every group a
  // template fills writes both.
  std::size_t open(Delimiter d, Span span, Span open_span, Span close_span) {
    Token& t = toks.emplace_back();
    t.kind = Kind::Open;
    t.ch = static_cast<char>(d);
    t.span = span;
    t.flags = Token::kUnclosed;
    t.w0 = close_span.id;  // until close()
    t.w1 = open_span.id;
    return toks.size() - 1;
  }
  void close(std::size_t handle) {
    const auto skip = static_cast<std::uint32_t>(toks.size() - handle);
    Token* const c = toks.extend(1);
    Token& open = toks[handle];
    *c = open;
    c->kind = Kind::Close;
    c->flags = 0;
    c->w1 = open.w0;  // the close delimiter's span
    c->w0 = skip;
    open.flags &= static_cast<std::uint8_t>(~Token::kUnclosed);
    open.w0 = skip;
  }

  // Tokens of this stream's pool.
  void append(TokenRange r) { toks.append(r.begin, r.end); }
  // Tokens of `s`, which must share this stream's pool (a stream without a
  // pool takes that of `s`).
  void append(const TokenStream& s);
  // Appends one leaf token of this stream's pool (not an Open or Close).
  void push(const Token& leaf) { toks.push_back(leaf); }

};

// Takes a derive's output while it is made: the generators hand over each
// finished top-level item, so that the whole output need never be held at
// once. The C entry's sink encodes what it takes.
class TokenSink {
 public:
  // Takes a prefix of `s` (whole top-level trees; possibly none), removing
  // it from `s`. Called only between top-level items. `spans` holds the
  // spans made so far, which the tokens may use.
  virtual void take(TokenStream& s, const SpanTable& spans) = 0;
  // Takes all of `s` so far, inside groups still open: called between whole
  // trees of the innermost open group, so that a long list of arms need not
  // be held whole. What the open groups still need in order to close stays
  // in `s`, and the sink does not take it again; the rest is removed.
  virtual void take_open(TokenStream& s, const SpanTable& spans) = 0;
  // Forgets everything taken for the item: its output is replaced by an
  // error and the fallback.
  virtual void discard() = 0;

 protected:
  ~TokenSink() = default;
};

}  // namespace varrow
