#include "lexer.hpp"

#include <cstddef>

#include "bisect.hpp"

// The lexer follows the Rust compiler's tokenizer closely: the same rules
// decide lifetime versus character literal, where a number ends and which
// comments are doc comments. It works on bytes; every byte >= 0x80 counts as
// an identifier character except the Unicode whitespace characters Rust
// accepts between tokens.
//
// Groups are tracked with an explicit stack of open delimiters, so nesting
// costs heap, not call depth, and the depth limit is a plain comparison.

namespace varrow {

Optional<ByteRange> SourceMap::range(Span s) const {
  if (s.id == 0 || s.id > ranges.size()) return nullopt;
  return ranges[s.id - 1];
}

LineCol SourceMap::line_col(std::uint32_t offset) const {
  // The number of line starts at or before `offset` is the line.
  const std::size_t lo = partition_point(line_starts.size(), [&](std::size_t i) { return line_starts[i] <= offset; });
  if (lo == 0) return {1, offset + 1};
  return {static_cast<std::uint32_t>(lo), offset - line_starts[lo - 1] + 1};
}

namespace {

using u8 = unsigned char;

constexpr bool is_digit(u8 c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(u8 c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_alpha(u8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_id_byte_start(u8 c) { return c == '_' || is_ascii_alpha(c) || c >= 0x80; }
constexpr bool is_id_byte_continue(u8 c) { return is_id_byte_start(c) || is_digit(c); }
constexpr bool is_ascii_space(u8 c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Appends `text` as the body of a string literal, escaping the way Rust's
// `char::escape_debug` does for ASCII; other bytes are copied unchanged.
// A CR LF pair counts as one line break, as it does in Rust source.
void append_escaped(String& out, Str text) {
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<u8>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          out += "\\n";
          ++i;
        } else {
          out += "\\r";
        }
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xf];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

struct OpenGroup {
  std::size_t handle;     // index of the Open token
  std::uint32_t offset;   // byte offset of the open delimiter
  std::uint32_t span_id;  // the group's first id; open is +1, close is +2
  Delimiter delim;
};

class Lexer {
 public:
  Lexer(Str src, std::uint32_t max_depth, Lexed& out)
      : src_(src), max_depth_(max_depth), out_(out) {}
  ~Lexer() = default;
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  void run();

 private:
  // The byte at `i`, or 0 past the end (0 never continues any token).
  [[nodiscard]] u8 at(std::size_t i) const {
    return i < src_.size() ? static_cast<u8>(src_[i]) : u8{0};
  }
  [[nodiscard]] std::size_t unicode_space_len(std::size_t i) const;
  [[nodiscard]] bool id_start_at(std::size_t i) const {
    return is_id_byte_start(at(i)) && unicode_space_len(i) == 0 && !bom_at(i);
  }
  // U+FEFF, skipped at the very start of the text and no token anywhere else.
  [[nodiscard]] bool bom_at(std::size_t i) const { return at(i) == 0xEF && at(i + 1) == 0xBB && at(i + 2) == 0xBF; }
  [[nodiscard]] std::size_t ident_end(std::size_t i) const;
  [[nodiscard]] std::size_t utf8_len(std::size_t i) const;
  [[nodiscard]] std::size_t suffix_end(std::size_t i) const {
    return id_start_at(i) ? ident_end(i) : i;
  }

  bool fail(String message, std::size_t offset);
  Span new_span(std::size_t begin, std::size_t end);

  // An identifier or literal whose text is the source's [begin, end).
  void emit_text(Kind kind, std::size_t begin, std::size_t end);
  void emit_ident(std::size_t begin, std::size_t end) { emit_text(Kind::Ident, begin, end); }
  void emit_literal(std::size_t begin, std::size_t end) { emit_text(Kind::Literal, begin, end); }
  void emit_punct(std::size_t at_offset, Spacing spacing);

  bool open_group(Delimiter d);
  bool close_group(Delimiter d);
  bool line_comment();
  bool block_comment();
  bool doc_comment(std::size_t begin, std::size_t end, bool inner, Str text);
  bool quote();
  bool quoted_string(std::size_t begin, std::size_t quote_at);
  bool raw_string(std::size_t begin, std::size_t r_at);
  bool char_literal(std::size_t begin, std::size_t quote_at);
  bool number();
  bool word();

  Str src_;
  std::uint32_t base_ = 0;  // where the source starts in the pool
  std::size_t pos_ = 0;
  std::uint32_t max_depth_;
  Lexed& out_;
  Vec<OpenGroup> stack_;
};

// Rust also accepts U+0085, U+200E, U+200F, U+2028 and U+2029 as whitespace.
std::size_t Lexer::unicode_space_len(std::size_t i) const {
  const u8 c = at(i);
  if (c == 0xC2 && at(i + 1) == 0x85) return 2;
  if (c == 0xE2 && at(i + 1) == 0x80) {
    const u8 d = at(i + 2);
    if (d == 0x8E || d == 0x8F || d == 0xA8 || d == 0xA9) return 3;
  }
  return 0;
}

std::size_t Lexer::ident_end(std::size_t i) const {
  while (i < src_.size() && is_id_byte_continue(at(i)) && unicode_space_len(i) == 0 && !bom_at(i)) ++i;
  return i;
}

// Length of the UTF-8 character starting at `i` (1 for a stray byte).
std::size_t Lexer::utf8_len(std::size_t i) const {
  const u8 c = at(i);
  std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  std::size_t n = 1;
  while (n < want && (at(i + n) & 0xC0) == 0x80) ++n;
  return n;
}

bool Lexer::fail(String message, std::size_t offset) {
  if (!out_.error) out_.error = LexError{move(message), static_cast<std::uint32_t>(offset)};
  return false;
}

Span Lexer::new_span(std::size_t begin, std::size_t end) {
  out_.map.ranges.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
  return Span{static_cast<std::uint32_t>(out_.map.ranges.size())};
}

void Lexer::emit_text(Kind kind, std::size_t begin, std::size_t end) {
  const Span span = new_span(begin, end);
  Token& t = out_.tokens.toks.emplace_back();
  t.kind = kind;
  t.pool = out_.tokens.pool->tag();
  t.span = span;
  t.w0 = base_ + static_cast<std::uint32_t>(begin);
  t.w1 = static_cast<std::uint32_t>(end - begin);
}

void Lexer::emit_punct(std::size_t offset, Spacing spacing) {
  out_.tokens.punct(src_[offset], spacing, new_span(offset, offset + 1));
}

void Lexer::run() {
  if (src_.size() >= UINT32_MAX) {
    fail("input is too large", 0);
    return;
  }
  base_ = out_.tokens.pool->add(src_);
  auto& starts = out_.map.line_starts;
  starts.push_back(0);
  for (std::size_t i = 0; i < src_.size(); ++i)
    if (src_[i] == '\n') starts.push_back(static_cast<std::uint32_t>(i + 1));
  out_.tokens.toks.reserve(src_.size() / 4 + 1);
  out_.map.ranges.reserve(src_.size() / 4 + 1);

  // A byte order mark is not part of the text.
  if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;

  bool ok = true;
  while (ok && pos_ < src_.size()) {
    const u8 c = at(pos_);
    if (is_ascii_space(c)) {
      ++pos_;
    } else if (std::size_t n = unicode_space_len(pos_)) {
      pos_ += n;
    } else if (c == '/' && at(pos_ + 1) == '/') {
      ok = line_comment();
    } else if (c == '/' && at(pos_ + 1) == '*') {
      ok = block_comment();
    } else if (c == '(') {
      ok = open_group(Delimiter::Parenthesis);
    } else if (c == '[') {
      ok = open_group(Delimiter::Bracket);
    } else if (c == '{') {
      ok = open_group(Delimiter::Brace);
    } else if (c == ')') {
      ok = close_group(Delimiter::Parenthesis);
    } else if (c == ']') {
      ok = close_group(Delimiter::Bracket);
    } else if (c == '}') {
      ok = close_group(Delimiter::Brace);
    } else if (c == '"') {
      ok = quoted_string(pos_, pos_);
    } else if (c == '\'') {
      ok = quote();
    } else if (is_digit(c)) {
      ok = number();
    } else if (is_punct_char(c)) {
      // Joint exactly when another punctuation character follows at once; a
      // comment in between separates them.
      const u8 next = at(pos_ + 1);
      const bool comment = next == '/' && (at(pos_ + 2) == '/' || at(pos_ + 2) == '*');
      emit_punct(pos_, is_punct_char(next) && !comment ? Spacing::Joint : Spacing::Alone);
      ++pos_;
    } else if (is_id_byte_start(c) && !bom_at(pos_)) {
      ok = word();
    } else {
      ok = fail("unknown start of token", pos_);
    }
  }
  if (ok && !stack_.empty()) {
    const OpenGroup& g = stack_.back();
    const char o = open_char(g.delim);
    ok = fail(cat({"unclosed delimiter `", Str(&o, 1), "`"}), g.offset);
  }
  if (!ok) {
    // A partial stream would hold groups without a Close; hand back none.
    out_.tokens.toks.clear();
    out_.map.ranges.clear();
  }
}

bool Lexer::open_group(Delimiter d) {
  if (stack_.size() >= max_depth_)
    return fail(cat({"delimiters nested deeper than ", decimal(max_depth_), " levels"}), pos_);
  // The group's three ids are taken together when it opens; the whole group's
  // and the close delimiter's ranges are completed when it closes.
  const Span whole = new_span(pos_, pos_ + 1);
  const Span open = new_span(pos_, pos_ + 1);
  const Span close = new_span(pos_, pos_ + 1);
  const std::size_t handle = out_.tokens.open(d, whole, open, close);
  stack_.push_back({handle, static_cast<std::uint32_t>(pos_), whole.id, d});
  ++pos_;
  return true;
}

bool Lexer::close_group(Delimiter d) {
  const char c = close_char(d);
  if (stack_.empty()) return fail(cat({"unexpected closing delimiter `", Str(&c, 1), "`"}), pos_);
  const OpenGroup g = stack_.back();
  if (g.delim != d) {
    const char o = open_char(g.delim), e = close_char(g.delim);
    return fail(cat({"mismatched closing delimiter `", Str(&c, 1), "`: the open `", Str(&o, 1), "` at byte ",
                     decimal(g.offset), " expects `", Str(&e, 1), "`"}),
                pos_);
  }
  stack_.pop_back();
  auto& ranges = out_.map.ranges;
  const auto end = static_cast<std::uint32_t>(pos_);
  ranges[g.span_id - 1] = {g.offset, end + 1};
  ranges[g.span_id + 1] = {end, end + 1};
  out_.tokens.close(g.handle);
  ++pos_;
  return true;
}

bool Lexer::line_comment() {
  const std::size_t begin = pos_;
  std::size_t end = src_.find('\n', begin);
  if (end == Str::npos) end = src_.size();
  pos_ = end;
  // `///` is an outer doc comment and `//!` an inner one; `////` and more
  // slashes are plain comments.
  const u8 third = at(begin + 2);
  const bool inner = third == '!';
  const bool outer = third == '/' && at(begin + 3) != '/';
  if (!inner && !outer) return true;
  Str text = src_.substr(begin + 3, end - (begin + 3));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  std::size_t comment_end = end;
  if (comment_end > begin && src_[comment_end - 1] == '\r') --comment_end;
  return doc_comment(begin, comment_end, inner, text);
}

bool Lexer::block_comment() {
  const std::size_t begin = pos_;
  // `/**` is an outer doc comment unless it is `/***` or the empty `/**/`;
  // `/*!` is an inner one.
  const u8 third = at(begin + 2);
  const bool inner = third == '!';
  const bool outer = third == '*' && at(begin + 3) != '*' && at(begin + 3) != '/';
  std::size_t i = begin + 2;
  std::size_t depth = 1;
  while (i < src_.size()) {
    const u8 c = at(i);
    if (c == '/' && at(i + 1) == '*') {
      ++depth;
      i += 2;
    } else if (c == '*' && at(i + 1) == '/') {
      i += 2;
      if (--depth == 0) break;
    } else {
      ++i;
    }
  }
  if (depth != 0) return fail("unterminated block comment", begin);
  pos_ = i;
  if (!inner && !outer) return true;
  return doc_comment(begin, i, inner, src_.substr(begin + 3, i - 2 - (begin + 3)));
}

// `#[doc = "text"]`, or `#![doc = "text"]` for an inner comment; every token
// gets its own span id, all covering the comment.
bool Lexer::doc_comment(std::size_t begin, std::size_t end, bool inner, Str text) {
  if (stack_.size() >= max_depth_)
    return fail(cat({"delimiters nested deeper than ", decimal(max_depth_), " levels"}), begin);
  TokenStream& ts = out_.tokens;
  ts.punct('#', Spacing::Alone, new_span(begin, end));
  if (inner) ts.punct('!', Spacing::Alone, new_span(begin, end));
  const Span whole = new_span(begin, end);
  const Span open = new_span(begin, end);
  const Span close = new_span(begin, end);
  const std::size_t handle = ts.open(Delimiter::Bracket, whole, open, close);
  ts.ident("doc", new_span(begin, end));
  ts.punct('=', Spacing::Alone, new_span(begin, end));
  String lit;
  lit.reserve(text.size() + 2);
  lit += '"';
  append_escaped(lit, text);
  lit += '"';
  ts.literal(lit, new_span(begin, end));
  ts.close(handle);
  return true;
}

// After a `'`: a lifetime (`'a`, `'r#a`) or a character literal.
bool Lexer::quote() {
  const std::size_t q = pos_;
  const std::size_t first = q + 1;
  const std::size_t second = first + utf8_len(first);
  const bool may_be_lifetime =
      first < src_.size() && at(second) != '\'' && (id_start_at(first) || is_digit(at(first)));
  if (!may_be_lifetime) return char_literal(q, q);

  std::size_t name_begin = first;
  std::size_t i;
  if (at(first) == 'r' && at(first + 1) == '#' && id_start_at(first + 2)) {
    i = ident_end(first + 2);
  } else {
    i = ident_end(first + 1);
    if (at(i) == '\'') {
      // `'ab'`: a (malformed) character literal, as in Rust.
      pos_ = suffix_end(i + 1);
      emit_literal(q, pos_);
      return true;
    }
    if (is_digit(at(first))) return fail("lifetimes cannot start with a number", q);
  }
  out_.tokens.punct('\'', Spacing::Joint, new_span(q, q + 1));
  emit_ident(name_begin, i);
  pos_ = i;
  return true;
}

// A character or byte literal; `quote_at` is its opening `'`.
bool Lexer::char_literal(std::size_t begin, std::size_t quote_at) {
  std::size_t i = quote_at + 1;
  bool terminated = false;
  const std::size_t first_len = utf8_len(i);
  if (i < src_.size() && at(i) != '\\' && at(i) != '\'' && at(i + first_len) == '\'') {
    i += first_len + 1;
    terminated = true;
  } else {
    while (i < src_.size()) {
      const u8 c = at(i);
      if (c == '\'') {
        ++i;
        terminated = true;
        break;
      }
      if (c == '/' || (c == '\n' && at(i + 1) != '\'')) break;
      i += c == '\\' ? 2 : 1;
    }
  }
  if (!terminated) return fail("unterminated character literal", begin);
  if (i == quote_at + 2) return fail("empty character literal", begin);
  pos_ = suffix_end(i);
  emit_literal(begin, pos_);
  return true;
}

// A string, byte string or C string; `quote_at` is its opening `"`.
bool Lexer::quoted_string(std::size_t begin, std::size_t quote_at) {
  std::size_t i = quote_at + 1;
  while (i < src_.size()) {
    const u8 c = at(i);
    if (c == '"') {
      pos_ = suffix_end(i + 1);
      emit_literal(begin, pos_);
      return true;
    }
    i += (c == '\\' && (at(i + 1) == '\\' || at(i + 1) == '"')) ? 2 : 1;
  }
  return fail("unterminated double quote string", begin);
}

// A raw string of any prefix; `r_at` is its `r`.
bool Lexer::raw_string(std::size_t begin, std::size_t r_at) {
  std::size_t i = r_at + 1;
  std::size_t hashes = 0;
  while (at(i) == '#') {
    ++hashes;
    ++i;
  }
  if (at(i) != '"') return fail("expected `\"` after the `#`s of a raw string", i);
  ++i;
  while (i < src_.size()) {
    if (at(i++) != '"') continue;
    // Count the `#`s after this quote; the ones counted are never a quote,
    // so the scan stays linear.
    std::size_t n = 0;
    while (n < hashes && at(i) == '#') {
      ++n;
      ++i;
    }
    if (n == hashes) {
      pos_ = suffix_end(i);
      emit_literal(begin, pos_);
      return true;
    }
  }
  return fail("unterminated raw string", begin);
}

bool Lexer::number() {
  const std::size_t begin = pos_;
  std::size_t i = begin + 1;
  auto eat_digits = [&](bool hex) {
    bool any = false;
    for (;; ++i) {
      const u8 c = at(i);
      if (c == '_') continue;
      if (!(hex ? is_hex_digit(c) : is_digit(c))) break;
      any = true;
    }
    return any;
  };
  // An exponent needs a digit, after an optional sign and underscores;
  // otherwise the `e` starts the suffix, as in `2em`.
  auto exponent_follows = [&]() {
    std::size_t j = i + 1;
    if (at(j) == '+' || at(j) == '-') ++j;
    while (at(j) == '_') ++j;
    return is_digit(at(j));
  };

  const char* base = nullptr;  // set for 0b, 0o and 0x
  bool plain_zero = false;
  if (at(begin) == '0') {
    const u8 c = at(i);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? "binary" : c == 'o' ? "octal" : "hexadecimal";
      ++i;
      if (!eat_digits(c == 'x')) return fail("no valid digits found for number", begin);
    } else if (is_digit(c) || c == '_') {
      eat_digits(false);
    } else if (c != '.' && c != 'e' && c != 'E') {
      plain_zero = true;
    }
  } else {
    eat_digits(false);
  }

  bool is_float = false;
  if (!plain_zero) {
    const u8 c = at(i);
    // `1..2` and `1.foo()` keep the integer; `2.` alone is a float.
    if (c == '.' && at(i + 1) != '.' && !id_start_at(i + 1)) {
      is_float = true;
      ++i;
      if (is_digit(at(i))) {
        eat_digits(false);
        if ((at(i) == 'e' || at(i) == 'E') && exponent_follows()) {
          ++i;
          if (at(i) == '+' || at(i) == '-') ++i;
          eat_digits(false);
        }
      }
    } else if ((c == 'e' || c == 'E') && exponent_follows()) {
      is_float = true;
      ++i;
      if (at(i) == '+' || at(i) == '-') ++i;
      eat_digits(false);
    }
  }
  if (is_float && base) return fail(cat({base, " float literal is not supported"}), begin);
  pos_ = suffix_end(i);
  emit_literal(begin, pos_);
  return true;
}

// An identifier, raw identifier, or a literal with a letter prefix.
bool Lexer::word() {
  const std::size_t begin = pos_;
  const u8 c = at(begin);
  const u8 c1 = at(begin + 1);
  const u8 c2 = at(begin + 2);
  if (c == 'r') {
    if (c1 == '#' && id_start_at(begin + 2)) {
      pos_ = ident_end(begin + 2);
      emit_ident(begin, pos_);
      return true;
    }
    if (c1 == '#' || c1 == '"') return raw_string(begin, begin);
  } else if (c == 'b') {
    if (c1 == '\'') return char_literal(begin, begin + 1);
    if (c1 == '"') return quoted_string(begin, begin + 1);
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) return raw_string(begin, begin + 1);
  } else if (c == 'c') {
    if (c1 == '"') return quoted_string(begin, begin + 1);
    if (c1 == 'r' && (c2 == '"' || c2 == '#')) return raw_string(begin, begin + 1);
  }
  pos_ = ident_end(begin);
  emit_ident(begin, pos_);
  return true;
}

}  // namespace

Lexed lex(TextPool& pool, Str source, std::uint32_t max_depth) {
  Lexed out;
  out.tokens.pool = &pool;
  Lexer(source, max_depth, out).run();
  return out;
}

Lexed lex(Str source, std::uint32_t max_depth) {
  Box<TextPool> pool(new TextPool(source.size() + 64));
  Lexed out = lex(*pool, source, max_depth);
  out.own_pool = move(pool);
  return out;
}

}  // namespace varrow
