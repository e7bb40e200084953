/*
 * Turns a derive input's token stream into a DeriveInput: attributes, visibility, generics,
 * fields, variants and their types. parse_derive_input drives the item parsers, which pull from a
 * ParseStream; its peek methods look ahead without moving, and its next and parse methods consume
 * whole token trees. Results mostly point into the input tokens rather than copy them, so those
 * tokens must outlive the parsed item. Invisible groups left by macros are looked through when
 * they hold a single tree. TypeParser serves the type and path parsing and carries a depth count
 * so that deep nesting ends in an error. Failures travel back as an Error, which can be written
 * out as a compile_error! call.
 */
#include "syntax.hpp"

#include <cstring>

namespace varrow {

// ---------------------------------------------------------------------------
// Errors

void Error::to_compile_error(TokenStream& out) const {
  // Writes `::core::compile_error! { "message" }`. The path tokens carry the `first` span and the
  // braces and text the `last` one, so the compiler's report covers the source between them. The
  // leading `::` keeps a user's own `core` module from being picked up.
  out.puncts("::", first);
  out.ident("core", first);
  out.puncts("::", first);
  out.ident("compile_error", first);
  out.punct('!', Spacing::Alone, first);
  std::size_t g = out.open(Delimiter::Brace, last);
  out.literal(make_lit_str(message), last);
  out.close(g);
}

// For an error on one place: `first` and `last` are the same span.
Error error_at(Span s, Str message) { return Error{message, s, s}; }

// For an error on a stretch of tokens, from its first token to its last.
Error error_spanning(TokenRange node, Str message) {
  return Error{message, range_first_span(node), range_last_span(node)};
}

// ---------------------------------------------------------------------------
// Words

bool is_keyword(Str s) {
  // Sorted, so the keywords of each first character are together; keyword
  // tests run on every identifier the parser peeks at.
  static constexpr Str kKeywords[] = {
      "Self",     "abstract", "as",     "async",   "await",  "become", "box",     "break", "const",
      "continue", "crate",    "do",     "dyn",     "else",   "enum",   "extern",  "false", "final",
      "fn",       "for",      "gen",    "if",      "impl",   "in",     "let",     "loop",  "macro",
      "match",    "mod",      "move",   "mut",     "override", "priv", "pub",     "ref",   "return",
      "self",     "static",   "struct", "super",   "trait",  "true",   "try",     "type",  "typeof",
      "unsafe",   "unsized",  "use",    "virtual", "where",  "while",  "yield"};
  // The lookup below relies on this order: a keyword out of place would lie outside the range
  // searched for its first character. The strict `<` rejects a duplicate too.
  static_assert([] {
    for (std::size_t i = 1; i < countof(kKeywords); ++i)
      if (!(kKeywords[i - 1] < kKeywords[i])) return false;
    return true;
  }());
  // The keywords of first character c are [kStart[c], kStart[c + 1]).
  struct Starts {
    // One entry more than there are ASCII characters, so that at[c + 1] exists for c = 127 as
    // well.
    std::uint8_t at[129];
  };
  // Worked out at compile time. `Self` is entry 0 and the words in `a` are entries 1 to 4, so
  // at['a'] is 1 and at['b'] is 5; a character that starts no keyword gets an empty range.
  static constexpr Starts kStart = [] {
    Starts s{};
    std::size_t k = 0;
    for (unsigned c = 0; c <= 128; ++c) {
      while (k < countof(kKeywords) && static_cast<unsigned char>(kKeywords[k][0]) < c) ++k;
      s.at[c] = static_cast<std::uint8_t>(k);
    }
    return s;
  }();
  // The keywords are 2 to 8 characters long. This also turns away the empty string before s[0] is
  // read, and `_`, which callers must test for themselves.
  if (s.size() < 2 || s.size() > 8) return false;
  const auto c = static_cast<unsigned char>(s[0]);
  // A non-ASCII first byte has no entry in kStart, and no keyword starts with one.
  if (c >= 128) return false;
  for (std::size_t i = kStart.at[c]; i < kStart.at[c + 1]; ++i)
    if (kKeywords[i] == s) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Literals

namespace {

// Any byte of a multi-byte UTF-8 character counts as an identifier start, without decoding it.
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Index just past the closing quote of a string-like literal starting at
// `i` (at the opening quote or the `r` of a raw string), or npos.
std::size_t string_end(Str t, std::size_t i) {
  // A raw string ends at a quote followed by as many `#` as it opened with. In `r#"a"b"#` the
  // quote after `a` is followed by `b`, so the scan goes on to the quote at index 6 and returns 8.
  if (i < t.size() && t[i] == 'r') {
    std::size_t j = i + 1, hashes = 0;
    while (j < t.size() && t[j] == '#') ++j, ++hashes;
    if (j >= t.size() || t[j] != '"') return Str::npos;
    for (std::size_t k = j + 1; k < t.size(); ++k) {
      if (t[k] != '"') continue;
      std::size_t h = 0;
      while (h < hashes && k + 1 + h < t.size() && t[k + 1 + h] == '#') ++h;
      if (h == hashes) return k + 1 + hashes;
    }
    return Str::npos;
  }
  if (i >= t.size()) return Str::npos;
  // The first quote not escaped by a backslash, found with memchr: most
  // literals hold no backslash at all.
  const char q = t[i];
  // Looks for the next quote, then for a backslash before it. In `"a\"b"` the quote at 3 has a
  // backslash at 2, so the search resumes at 4, finds the quote at 5 with no backslash in between,
  // and returns 6.
  const char* const end = t.data() + t.size();
  const char* from = t.data() + i + 1;
  while (from < end) {
    const auto* quote = static_cast<const char*>(std::memchr(from, q, static_cast<std::size_t>(end - from)));
    if (!quote) return Str::npos;
    const auto* escape = static_cast<const char*>(std::memchr(from, '\\', static_cast<std::size_t>(quote - from)));
    if (!escape) return static_cast<std::size_t>(quote - t.data()) + 1;
    // The backslash lies before the quote, so this lands at most one past the quote and cannot
    // pass `end`.
    from = escape + 2;  // the escaped character is no end
  }
  return Str::npos;
}

// End of the digits (and fraction and exponent) of a number literal.
std::size_t number_end(Str t, bool* is_float) {
  *is_float = false;
  // Returns the index where the suffix starts, or the length when there is none. Digits are not
  // checked against the base here; lit_int_value does that.
  std::size_t i = 0;
  // A prefixed number has no fraction or exponent. In hex the letters a to f are digits, so all of
  // `0x1f32` is taken and it is an integer without a suffix.
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    bool hex = t[1] == 'x';
    i = 2;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '_' ||
                            (hex && ((t[i] >= 'a' && t[i] <= 'f') || (t[i] >= 'A' && t[i] <= 'F')))))
      ++i;
    return i;
  }
  while (i < t.size() && (is_digit(t[i]) || t[i] == '_')) ++i;
  // The dot belongs to the number unless a name follows it: `1.` and `1.5` are floats, while
  // `1.foo` ends after the `1`.
  if (i < t.size() && t[i] == '.' && (i + 1 >= t.size() || !is_ident_start(t[i + 1]))) {
    *is_float = true;
    ++i;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '_')) ++i;
  }
  // An `e` starts an exponent only when a digit follows, after an optional sign and underscores.
  // `1e3` is a float of three characters; in `1em` the number ends after the `1` and `em` is left
  // as the suffix.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    while (j < t.size() && t[j] == '_') ++j;
    if (j < t.size() && is_digit(t[j])) {
      *is_float = true;
      i = j;
      while (i < t.size() && (is_digit(t[i]) || t[i] == '_')) ++i;
    }
  }
  return i;
}

// Six bits go in each byte after the lead byte, and the lead byte tells the length: 0x20AC becomes
// E2 82 AC. The caller must have excluded surrogates and values above 0x10FFFF.
void append_utf8(String& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Also used for decimal, octal and binary digits: the caller compares the result with its base. -1
// means no digit at all.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Judges by the first characters and, for numbers, the suffix; the rest of the literal is not
// checked for being well formed.
LitKind lit_kind(Str t) {
  if (t.empty()) return LitKind::Other;
  // A negative number has the kind of the number after the sign; a lone `-` recurses into the
  // empty string and comes out as Other.
  if (t[0] == '-') return lit_kind(t.substr(1));
  char c = t[0];
  // The NUL stands in when there is no second character, so that none of the prefix tests below
  // match.
  char d = t.size() > 1 ? t[1] : '\0';
  if (c == '"' || (c == 'r' && (d == '"' || d == '#'))) return LitKind::Str;
  if (c == 'b' && (d == '"' || d == 'r')) return LitKind::ByteStr;
  if (c == 'c' && (d == '"' || d == 'r')) return LitKind::CStr;
  if (c == 'b' && d == '\'') return LitKind::Byte;
  if (c == '\'') return LitKind::Char;
  if (is_digit(c)) {
    bool is_float = false;
    std::size_t end = number_end(t, &is_float);
    Str suffix = t.substr(end);
    // The suffix can make a float of a number with no dot or exponent: `1f32` ends its digits
    // after the `1`, leaving `f32`.
    if (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128") return LitKind::Float;
    return is_float ? LitKind::Float : LitKind::Int;
  }
  if (t == "true" || t == "false") return LitKind::Bool;
  return LitKind::Other;
}

// What follows the number or the closing quote: `u32` for `1u32`, nothing for `"abc"`. A literal
// whose end is not found has no suffix.
Str lit_suffix(Str t) {
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  if (t.empty()) return {};
  if (is_digit(t[0])) {
    bool is_float = false;
    return t.substr(number_end(t, &is_float));
  }
  std::size_t start = 0;
  // Steps over the byte or C string prefix, so that string_end starts at the quote or at the `r`.
  // string_end takes whatever quote it starts on, so character and byte literals work as well.
  if (t[0] == 'b' || t[0] == 'c') start = 1;
  std::size_t end = string_end(t, start);
  if (end == Str::npos) return {};
  return t.substr(end);
}

// The text a string literal stands for, with its escapes resolved. Handles plain and raw strings;
// other literals and malformed escapes give nullopt, and a suffix is ignored.
Optional<String> lit_str_value(Str t) {
  if (t.empty()) return nullopt;
  std::size_t end = string_end(t, 0);
  if (end == Str::npos) return nullopt;
  if (t[0] == 'r') {
    std::size_t hashes = 0;
    while (1 + hashes < t.size() && t[1 + hashes] == '#') ++hashes;
    // Skips the `r`, the hashes and the quote in front, and the quote and hashes at the back. For
    // `r#"ab"#`, end is 7 and hashes is 1, so the content is the range 3 to 5.
    std::size_t begin = 2 + hashes, stop = end - 1 - hashes;
    if (stop < begin) return nullopt;
    String out;
    out.reserve(stop - begin);
    // Raw strings have no escapes, but Rust reads `\r\n` in the source as `\n`, so the `\r` is
    // dropped; a lone `\r` stays.
    for (std::size_t i = begin; i < stop; ++i)
      if (!(t[i] == '\r' && i + 1 < stop && t[i + 1] == '\n')) out += t[i];
    return out;
  }
  if (t[0] != '"') return nullopt;
  String out;
  out.reserve(end);  // the value is no longer than the literal
  // Characters that stand for themselves are copied a run at a time; the
  // run goes up to the next backslash or `\r` of `\r\n`.
  std::size_t run = 1;
  // The content lies between index 1 and the closing quote at end - 1. Checks against end - 1
  // below keep an escape from reading that quote.
  for (std::size_t i = 1; i + 1 < end; ++i) {
    const char c = t[i];
    if (c != '\\' && c != '\r') continue;
    if (c == '\r') {
      // Flushes the run before the `\r` and starts the next one at the `\n`, which leaves the `\r`
      // out. A lone `\r` stays inside the current run.
      if (i + 1 < end - 1 && t[i + 1] == '\n') {
        out.append(t.data() + run, i - run);
        run = i + 1;
      }
      continue;
    }
    // Flushes what came before the backslash. Each case below must then leave `i` on the last
    // character of its escape, since the next run starts at i + 1.
    out.append(t.data() + run, i - run);
    if (++i >= end - 1) return nullopt;
    switch (t[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '0': out += '\0'; break;
      case '\'': out += '\''; break;
      case '"': out += '"'; break;
      case 'x': {
        // Both digits must lie before the closing quote. `\x41` gives 4 * 16 + 1 = 65, an `A`.
        if (i + 2 >= end - 1) return nullopt;
        int hi = hex_value(t[i + 1]), lo = hex_value(t[i + 2]);
        if (hi < 0 || lo < 0) return nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i + 1 >= end - 1 || t[i + 1] != '{') return nullopt;
        std::uint32_t cp = 0;
        std::size_t j = i + 2;
        int digits = 0;
        // Reads up to the `}`. Underscores are skipped and do not count as digits; the limit of
        // six digits keeps `cp` below 2^24, so the shift by 16 each round cannot overflow.
        for (; j < end - 1 && t[j] != '}'; ++j) {
          if (t[j] == '_') continue;
          int v = hex_value(t[j]);
          if (v < 0 || ++digits > 6) return nullopt;
          cp = cp * 16 + static_cast<std::uint32_t>(v);
        }
        if (j >= end - 1 || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return nullopt;
        append_utf8(out, cp);
        i = j;
        break;
      }
      case '\n':
      case '\r': {
        // A line continuation: the newline and the whitespace after it vanish.
        std::size_t j = i;
        while (j < end - 1 && (t[j] == ' ' || t[j] == '\t' || t[j] == '\n' || t[j] == '\r')) ++j;
        // Leaves `i` on the last whitespace character, so the next run starts at the first one
        // that is kept.
        i = j - 1;
        break;
      }
      default:
        return nullopt;
    }
    run = i + 1;
  }
  // The tail after the last escape, or the whole content when there was none, up to the closing
  // quote.
  out.append(t.data() + run, end - 1 - run);
  return out;
}

// The reverse of lit_str_value: a quoted Rust literal whose value is `value`. Error messages go
// through it, so they may hold quotes, newlines and control characters.
String make_lit_str(Str value) {
  static constexpr char kHex[] = "0123456789abcdef";
  String out;
  out.reserve(value.size() + 2);
  out += '"';
  // Characters that need no escape are copied a run at a time.
  std::size_t run = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const auto u = static_cast<unsigned char>(c);
    // 0xE2 is the first UTF-8 byte of all the characters named below, so other bytes skip this
    // test. The length check keeps the two reads after it inside `value`.
    if (u == 0xE2 && i + 2 < value.size()) {
      // The compiler rejects the characters that change the direction of
      // text (U+202A-U+202E, U+2066-U+2069) written raw in a literal, so
      // they go as escapes.
      const auto b1 = static_cast<unsigned char>(value[i + 1]), b2 = static_cast<unsigned char>(value[i + 2]);
      const bool bidi = (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
      // Leaves any other character that starts with 0xE2 in the run; its remaining bytes pass the
      // plain test below.
      if (!bidi) continue;
      out.append(value.data() + run, i - run);
      run = i + 3;
      const unsigned cp = 0x2000u | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
      out += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      out += '}';
      // Together with the loop's own step this passes all three bytes, in line with `run`.
      i += 2;
      continue;
    }
    // Bytes from 0x80 up are copied as they are, which keeps UTF-8 intact. The comparison uses the
    // unsigned value because `char` may be signed, and such bytes would then look like control
    // characters.
    if (c != '"' && c != '\\' && u >= 0x20 && u != 0x7F) continue;
    out.append(value.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        out += "\\u{";
        out += kHex[(u >> 4) & 0xF];
        out += kHex[u & 0xF];
        out += '}';
    }
  }
  out.append(value.data() + run, value.size() - run);
  out += '"';
  return out;
}

// The value of an integer literal without its suffix: `7u8` gives 7. Gives nullopt for a sign, a
// float, a digit outside the base, no digits, or a value over 64 bits.
Optional<std::uint64_t> lit_int_value(Str t) {
  if (t.empty() || !is_digit(t[0])) return nullopt;
  bool is_float = false;
  std::size_t end = number_end(t, &is_float);
  if (is_float) return nullopt;
  std::uint64_t base = 10;
  std::size_t i = 0;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    base = t[1] == 'x' ? 16 : t[1] == 'o' ? 8 : 2;
    i = 2;
  }
  std::uint64_t v = 0;
  bool any = false;
  for (; i < end; ++i) {
    if (t[i] == '_') continue;
    int d = hex_value(t[i]);
    // number_end accepts any decimal digit after `0o` or `0b`, so `0o9` is caught here: 9 is not
    // below 8.
    if (d < 0 || static_cast<std::uint64_t>(d) >= base) return nullopt;
    // Tests before multiplying, as the product could wrap. In base 10, v = 1844674407370955161 may
    // still take a 5, which gives UINT64_MAX, but not a 6.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) return nullopt;
    v = v * base + static_cast<std::uint64_t>(d);
    any = true;
  }
  // A bare prefix, as in `0x` or `0x_`, has no value.
  if (!any) return nullopt;
  return v;
}

// ---------------------------------------------------------------------------
// Parse stream

namespace {

// An invisible group holding exactly one token tree is seen as that tree.
const Token* see_through(const Token* p) {
  // Peels one layer per round. An empty group, or one with several trees, is returned as it is.
  // The result may lie inside the group, so a caller must advance by the outer token's size, not
  // by the result's.
  while (p && p->is_open(Delimiter::None)) {
    const Token* inner = p + 1;
    const Token* close = p + p->skip();
    if (inner == close || inner + tree_size(*inner) != close) break;
    p = inner;
  }
  return p;
}

// The identifier of a lifetime that a macro substituted as `$l:lifetime`: an
// invisible group holding exactly `'` joint to an identifier.
const Token* grouped_lifetime(const Token* p) {
  // The distance of 3 means exactly two tokens between the ends. see_through does not open such a
  // group, since it holds two trees, so lifetimes need this separate test.
  if (!p || !p->is_open(Delimiter::None) || p->skip() != 3) return nullptr;
  return p[1].is_punct('\'') && p[1].joint() && p[2].is_ident() ? p + 2 : nullptr;
}

}  // namespace

// The n-th token tree ahead, counting a group as one and showing an invisible group as its opening
// token; null past the end. Each call walks from the current position.
const Token* ParseStream::peek(std::size_t n) const {
  const Token* p = pos_;
  for (std::size_t i = 0; i < n; ++i) {
    if (p >= end_) return nullptr;
    p += tree_size(*p);
  }
  return p < end_ ? p : nullptr;
}

const Token* ParseStream::peek_seen(std::size_t n) const {
  const Token* p = peek(n);
  return p && p->is_open(Delimiter::None) ? see_through(p) : p;
}

bool ParseStream::peek_punct(char c, std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && t->is_punct(c);
}

// Every character but the last must be joint to the next, so `: :` is not `::`. The spacing of the
// last is not looked at: `..` also matches the start of `..=`, and callers that care test for the
// longer form as well.
bool ParseStream::peek_puncts(Str chars, std::size_t n) const {
  // One walk over the trees, each seen through its invisible groups.
  const Token* p = peek(n);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!p) return false;
    const Token* t = p->is_open(Delimiter::None) ? see_through(p) : p;
    if (!t->is_punct(chars[i])) return false;
    if (i + 1 < chars.size() && !t->joint()) return false;
    // Advances from the outer token: `t` may be inside an invisible group, where its size would
    // lead to the group's closing token.
    p += tree_size(*p);
    if (p >= end_) p = nullptr;
  }
  return true;
}

bool ParseStream::peek_word(Str w, std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && is_word(t, w);
}

bool ParseStream::peek_ident(std::size_t n) const {
  const Token* t = peek_seen(n);
  if (!t || !t->is_ident()) return false;
  // `_` is an identifier token but no keyword to is_keyword, so it is excluded by name.
  const Str text = this->text(t);
  return text != "_" && !is_keyword(text);
}

// Accepts keywords and `_` too, unlike peek_ident.
bool ParseStream::peek_any_ident(std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && t->is_ident();
}

bool ParseStream::peek_lifetime() const {
  // The group made by a macro counts as one tree, so it is tried first; otherwise the quote and
  // the name are two trees.
  if (grouped_lifetime(peek())) return true;
  const Token* t = peek_seen(0);
  if (!t || !t->is_punct('\'') || !t->joint()) return false;
  const Token* u = peek_seen(1);
  return u && u->is_ident();
}

bool ParseStream::peek_lit(std::size_t n) const {
  const Token* t = peek_seen(n);
  if (!t) return false;
  if (t->is_literal() || is_word(t, "true") || is_word(t, "false")) return true;
  // A negative literal takes two trees, so a caller that consumes what matched here must step over
  // both.
  if (t->is_punct('-')) {
    const Token* u = peek_seen(n + 1);
    return u && u->is_literal();
  }
  return false;
}

bool ParseStream::peek_lit_kind(LitKind k, std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && t->is_literal() && lit_kind(text(t)) == k;
}

bool ParseStream::peek_group(Delimiter d, std::size_t n) const {
  // An invisible group with one tree would be looked through by peek_seen and missed, so a request
  // for one uses the raw token.
  const Token* t = d == Delimiter::None ? peek(n) : peek_seen(n);
  return t && t->is_open(d);
}

bool ParseStream::peek_any_group(std::size_t n) const {
  // The raw token is used on purpose: an invisible group counts here even when it holds a single
  // identifier.
  const Token* t = peek(n);
  return t && t->is_open();
}

// Moves past a group as a whole and returns its opening token. At the end it returns null and
// stays put.
const Token* ParseStream::next_tree() {
  if (pos_ >= end_) return nullptr;
  const Token* t = pos_;
  pos_ += tree_size(*t);
  return t;
}

// Returns the token as seen through invisible groups but consumes the outer tree, so nothing of
// the group is left in the stream.
const Token* ParseStream::next_seen() {
  const Token* t = peek_seen(0);
  next_tree();
  return t;
}

// Checks nothing: the caller must have peeked at these n trees first.
void ParseStream::skip_puncts(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) next_seen();
}

// Like the other parse methods for single tokens, consumes on a match; on a mismatch the stream
// does not move and the error names what was wanted at the current token.
Expected<const Token*> ParseStream::parse_punct(char c) {
  if (peek_punct(c)) return next_seen();
  return expected(cat({"`", Str(&c, 1), "`"}));
}

Status ParseStream::parse_puncts(Str chars) {
  if (!peek_puncts(chars)) return expected(cat({"`", chars, "`"}));
  skip_puncts(chars.size());
  return Ok{};
}

Expected<const Token*> ParseStream::parse_word(Str w) {
  if (peek_word(w)) return next_seen();
  return expected(cat({"`", w, "`"}));
}

Expected<const Token*> ParseStream::parse_ident() {
  if (peek_ident()) return next_seen();
  return expected("identifier");
}

Expected<const Token*> ParseStream::parse_any_ident() {
  if (peek_any_ident()) return next_seen();
  return expected("identifier");
}

// Returns the name's token, without the `'`; to write the lifetime out again the quote must be
// added, as ty_generics does.
Expected<const Token*> ParseStream::parse_lifetime() {
  if (!peek_lifetime()) return expected("lifetime");
  if (const Token* ident = grouped_lifetime(peek())) {
    next_tree();
    return ident;
  }
  // Drops the `'`; the next call returns the name.
  next_seen();
  return next_seen();
}

Expected<const Token*> ParseStream::parse_lit_str() {
  if (peek_lit_kind(LitKind::Str)) return next_seen();
  return expected("string literal");
}

Expected<ParseStream::Index> ParseStream::parse_index() {
  if (!peek_lit_kind(LitKind::Int)) return expected("integer literal");
  const Token* t = next_seen();
  // The literal is already consumed, so the errors here use its own span and not the stream's
  // position. `0u32` is refused for its suffix.
  if (!lit_suffix(text(t)).empty()) return error_at(t->span, "expected unsuffixed integer");
  auto v = lit_int_value(text(t));
  // Covers both a value over 64 bits, where lit_int_value gives nothing, and one that does not fit
  // in 32.
  if (!v || *v > UINT32_MAX) return error_at(t->span, "number too large to fit in target type");
  return Index{static_cast<std::uint32_t>(*v), t->span};
}

// Consumes one group and returns a stream over its content. Without `d` any visible delimiter will
// do; `group`, if given, receives the opening token. On failure nothing is consumed.
Expected<ParseStream> ParseStream::parse_group(Optional<Delimiter> d, const Token** group) {
  const Token* t = peek_seen(0);
  bool ok = t && t->is_open() && (d ? t->delim() == *d : t->delim() != Delimiter::None);
  if (!ok) {
    // No wanted delimiter is treated as Parenthesis just to reach the first case, which then says
    // "delimiter".
    switch (d.value_or(Delimiter::Parenthesis)) {
      case Delimiter::Parenthesis: return expected(d ? "parentheses" : "delimiter");
      case Delimiter::Brace: return expected("curly braces");
      case Delimiter::Bracket: return expected("square brackets");
      case Delimiter::None: return expected("invisible group");
    }
  }
  // Nested streams count their depth, so parsers that recurse through them meet this limit instead
  // of running out of stack.
  if (depth_ + 1 > kMaxDepth) return error_at(t->span, "item is nested too deeply for #[derive(Error)]");
  next_seen();
  if (group) *group = t;
  return nested(t + 1, t + t->skip(), close_span(t));
}

Span ParseStream::span() const {
  const Token* t = peek_seen(0);
  // At the end there is no token to point at, so the error goes where the stream's input ends.
  return t ? t->span : end_span_;
}

Error ParseStream::expected(Str what) const {
  if (empty()) return error_at(end_span_, cat({"unexpected end of input, expected ", what}));
  return error_at(span(), cat({"expected ", what}));
}

Error ParseStream::error(Str message) const { return error_at(span(), message); }

bool Lookahead::peek_lit_str() {
  if (s_.peek_lit_kind(LitKind::Str)) return true;
  // Records what was looked for, so that error() can list the alternatives when none of them
  // matched.
  ask("string literal", false);
  return false;
}

bool Lookahead::peek_word(Str w) {
  if (s_.peek_word(w)) return true;
  ask(w, true);
  return false;
}

// Builds the message from the failed peeks: up to two are joined with "or", more become "expected
// one of: a, b, c". Words get backticks, descriptions such as "string literal" do not.
Error Lookahead::error() const {
  auto name = [&](std::size_t i) { return asked_[i].word ? cat({"`", asked_[i].name, "`"}) : String(asked_[i].name); };
  String list;
  if (count_ <= 2) {
    for (std::size_t i = 0; i < count_; ++i) list += (i ? " or " : "") + name(i);
    list = "expected " + list;
  } else {
    list = "expected one of: ";
    for (std::size_t i = 0; i < count_; ++i) list += (i ? ", " : "") + name(i);
  }
  if (s_.empty()) return error_at(s_.end_span(), "unexpected end of input, " + list);
  return error_at(s_.span(), list);
}

// ---------------------------------------------------------------------------
// Attributes

namespace syntax {

// Accepts `#[name]` alone. The error points at the first thing that should not be there: the
// opening delimiter, the `=`, or the tokens after the path.
Status Attribute::require_path_only() const {
  switch (form) {
    case Form::Path: return Ok{};
    case Form::List: return error_at(open_span(list), "unexpected token in attribute");
    case Form::NameValue: return error_at(eq->span, "unexpected token in attribute");
    case Form::Other: break;
  }
  // The last token of the attribute is its `]`, so the range stops one short of it. With no path
  // to start from, the whole attribute is marked.
  return error_spanning(path.empty() ? tokens : TokenRange{path.end, tokens.end - 1}, "unexpected token in attribute");
}

String Attribute::path_text() const {
  String out;
  // Goes through the tokens one by one, so the ends of invisible groups are passed over and `a::b`
  // comes out without spaces.
  for (const Token* t = path.begin; t != path.end; ++t) {
    if (t->is_ident()) out += pool->text(*t);
    else if (t->is_punct(':')) out += ':';
  }
  return out;
}

Expected<ParseStream> Attribute::list_args() const {
  switch (form) {
    case Form::List:
      // The arguments start at depth 1, being already inside one group.
      return ParseStream(pool, list + 1, list + list->skip(), close_span(list), 1);
    case Form::NameValue:
      return error_at(eq->span, cat({"expected parentheses: #[", path_text(), "(...)]"}));
    case Form::Path:
    case Form::Other:
      break;
  }
  return error_spanning(path, cat({"expected attribute arguments in parentheses: #[", path_text(), "(...)]"}));
}

namespace {

Expected<Attribute> parse_attribute(ParseStream& in) {
  Attribute a;
  a.pool = in.pool();
  const Token* start = in.pos();
  // parse_outer_attrs has checked the `#`, an optional `!` and the bracket group, so these are
  // consumed without a test.
  in.next_seen();  // '#'
  if (in.peek_punct('!')) {
    a.inner = true;
    in.next_seen();
  }
  const Token* group = nullptr;
  auto body = in.parse_group(Delimiter::Bracket, &group);
  if (!body) return body.error();
  // Taken before the content is read: from the `#` to the closing bracket.
  a.tokens = in.since(start);
  ParseStream b = *body;
  // `#[$m]` with `$m:meta`: the whole content in an invisible group, read
  // as if written out.
  while (b.peek_group(Delimiter::None) && b.peek(1) == nullptr) {
    // Swaps `b` for a stream over the group's content; the loop repeats for groups inside groups.
    const Token* g = b.peek();
    b = b.nested(g + 1, g + g->skip(), close_span(g));
  }
  const Token* path_start = b.pos();
  bool leading = false;
  std::size_t segments = 0;
  if (b.peek_puncts("::")) {
    leading = true;
    b.skip_puncts(2);
  }
  // Any identifier is a segment, keywords included, so `crate::x` reads as a path.
  while (b.peek_any_ident()) {
    b.next_seen();
    ++segments;
    if (!b.peek_puncts("::")) break;
    b.skip_puncts(2);
  }
  a.path = b.since(path_start);
  // One tree: an identifier, or a `$p:path` group holding just one.
  if (!leading && segments == 1 && a.path.size() == tree_size(*a.path.begin))
    a.single_ident = see_through(a.path.begin);
  // What follows the path decides the form: nothing for `#[source]`, a single group for
  // `#[error("x")]`, an `=` for `#[doc = "x"]`. Anything else is Other and is not an error here,
  // since the attribute may belong to another macro.
  if (segments == 0) {
    a.form = Attribute::Form::Other;
  } else if (b.empty()) {
    a.form = Attribute::Form::Path;
  } else if (b.peek_any_group() && !b.peek_group(Delimiter::None) && b.peek(1) == nullptr) {
    a.form = Attribute::Form::List;
    a.list = b.next_tree();
  } else if (b.peek_punct('=')) {
    a.form = Attribute::Form::NameValue;
    a.eq = b.next_seen();
    // The value is kept as tokens up to the bracket and not checked; it may be empty.
    a.value = b.rest();
  } else {
    a.form = Attribute::Form::Other;
  }
  return a;
}

}  // namespace

Expected<Vec<Attribute>> parse_outer_attrs(ParseStream& in) {
  Vec<Attribute> attrs;
  while (in.peek_punct('#') &&
         (in.peek_group(Delimiter::Bracket, 1) || (in.peek_punct('!', 1) && in.peek_group(Delimiter::Bracket, 2)))) {
    auto a = parse_attribute(in);
    if (!a) return a.error();
    attrs.push_back(move(*a));
  }
  return attrs;
}

// ---------------------------------------------------------------------------
// Types and paths

struct TypeArena::Block {
  // The block filled before this one; the arena holds the newest.
  Block* next;
  std::size_t used, cap;  // in Types
  // The Types follow the header, which keeps them aligned.
  [[nodiscard]] void* at(std::size_t i) {
    return reinterpret_cast<char*>(this) + kHeader + i * sizeof(Type);
  }
  // The header's size rounded up to a multiple of the alignment of Type. With 24 bytes of fields
  // that is 24 for an alignment of 8, and 32 for 16.
  static constexpr std::size_t kHeader = (sizeof(Block*) + 2 * sizeof(std::size_t) + alignof(Type) - 1) / alignof(Type) * alignof(Type);
};

TypeArena& TypeArena::operator=(TypeArena&& o) noexcept {
  if (this != &o) {
    // Frees the blocks held so far, so no TypePtr may still point into them.
    release();
    blocks_ = o.blocks_;
    o.blocks_ = nullptr;
  }
  return *this;
}

TypeArena::~TypeArena() { release(); }

// Frees the memory without running destructors. TypePtr::reset runs those, so each TypePtr into
// the arena must be gone before this.
void TypeArena::release() {
  while (blocks_) {
    Block* next = blocks_->next;
    std::free(blocks_);
    blocks_ = next;
  }
}

void* TypeArena::allocate() {
  // malloc aligns for max_align_t and no further.
  static_assert(alignof(Type) <= alignof(std::max_align_t));
  if (!blocks_ || blocks_->used == blocks_->cap) {
    // Blocks grow from a few types to a few hundred, so a small item takes
    // one and a large one wastes at most the end of its last.
    constexpr std::size_t kFirst = 8, kMost = 256;
    // The capacities go 8, 16, 32, 64, 128, 256 and then stay at 256.
    const std::size_t cap = !blocks_ ? kFirst : blocks_->cap * 2 < kMost ? blocks_->cap * 2 : kMost;
    void* raw = std::malloc(Block::kHeader + cap * sizeof(Type));
    if (!raw) throw std::bad_alloc();
    // The new block becomes the head and links to the full one. Existing blocks do not move, so
    // pointers to their Types stay valid.
    blocks_ = new (raw) Block{blocks_, 0, cap};
  }
  // Hands out raw storage: the caller constructs the Type in it. A slot is not used again before
  // release.
  return blocks_->at(blocks_->used++);
}

TypePtr TypePtr::make(TypeArena* arena) {
  TypePtr p;
  // The flag is kept in the same word as the address, and reset reads it to tell arena types from
  // heap ones.
  if (arena) p.bits_ = reinterpret_cast<std::uintptr_t>(new (arena->allocate()) Type()) | kInArena;
  else p.bits_ = reinterpret_cast<std::uintptr_t>(new Type());
  return p;
}

TypePtr& TypePtr::operator=(TypePtr&& o) noexcept {
  if (this != &o) {
    // Destroys the type held so far before taking over the other's, which is left empty so that it
    // is not destroyed twice.
    reset();
    bits_ = o.bits_;
    o.bits_ = 0;
  }
  return *this;
}

void TypePtr::reset() {
  if (!bits_) return;
  Type* t = get();
  // A type in an arena is only destroyed; its memory goes with the arena. One on the heap is
  // deleted.
  if (bits_ & kInArena) t->~Type();
  else delete t;
  bits_ = 0;
}

const Type& ungrouped(const Type& ty) {
  // Stops at a Group without an element, which stands for an invisible group whose content did not
  // parse as one type.
  const Type* t = &ty;
  while (t->kind == Type::Kind::Group && t->elem) t = t->elem.get();
  return *t;
}

const Token* Path::as_ident() const {
  // Gives the name for `Foo`, and null for `::Foo`, `a::Foo` and `Foo<T>`.
  if (leading_colon || segments.size() != 1 || segments[0].args != PathSegment::Args::None) return nullptr;
  return segments[0].ident;
}

namespace {

Error too_deep(const ParseStream& in) { return in.error("item is nested too deeply for #[derive(Error)]"); }

bool gt_is_arrow(const Token* prev, const Token* t) {
  // The `>` of `->` or `=>` closes no bracket. Without this test the return type in `F: Fn() -> T`
  // would seem to end a generic list.
  return t->is_punct('>') && prev && (prev->is_punct('-') || prev->is_punct('=')) && prev->joint();
}

// Steps over tokens up to (not including) a token for which `stop` holds at
// angle-bracket depth 0. `<` and `>` count as brackets; `->` and `=>` do not.
template <class Stop>
void skip_angled(ParseStream& in, Stop stop) {
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  while (const Token* t = in.peek()) {
    const Token* s = see_through(t);
    bool arrow = gt_is_arrow(prev, s);
    // An arrow's `>` does not stop the scan even where `stop` asks for `>`. With a stop at `,`,
    // `Fn(A) -> B<C, D>, U` runs to the comma before `U`: the one between `C` and `D` lies at
    // depth 1.
    if (depth == 0 && !arrow && stop(s)) break;
    if (s->is_punct('<')) ++depth;
    else if (s->is_punct('>') && !arrow && depth > 0) --depth;
    prev = s;
    in.next_tree();
  }
}

// About how many comma-separated elements the rest of `in` holds: the
// commas outside angle brackets, as skip_angled counts them, but without
// looking into invisible groups. It only sizes a list before it is parsed.
std::size_t count_elements(const ParseStream& in) {
  std::size_t n = 0;
  bool pending = false;  // tokens after the last comma
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  // Steps by whole trees, so commas inside groups are not seen.
  for (const Token* t = in.pos(); t < in.end(); t += tree_size(*t)) {
    if (t->kind == Kind::Punct) {
      if (t->ch == ',' && depth == 0) {
        ++n;
        pending = false;
        prev = t;
        continue;
      }
      if (t->ch == '<') ++depth;
      else if (t->ch == '>' && depth > 0 && !gt_is_arrow(prev, t)) --depth;
    }
    pending = true;
    prev = t;
  }
  // An element without a comma after it still counts, and a trailing comma adds none: `a: Vec<A,
  // B>, c: D,` gives 2.
  return n + (pending ? 1 : 0);
}

// The segments of the path at `in` up to the first generic arguments, for
// sizing its list: `a::b::C` has three. Invisible groups end the count.
std::size_t count_segments(const ParseStream& in) {
  auto path_sep = [&](const Token* t) {
    // The distance to the end is checked first, so t[1] is not read past the input.
    return in.end() - t >= 2 && t[0].is_punct(':') && t[0].joint() && t[1].is_punct(':');
  };
  const Token* t = in.pos();
  if (path_sep(t)) t += 2;
  std::size_t n = 0;
  while (t < in.end() && t->is_ident()) {
    ++n;
    if (!path_sep(t + 1)) break;
    // Past the identifier and the two colons.
    t += 3;
  }
  return n;
}

// The words with which a type other than a path may start (`_`, `dyn T`,
// `impl T`, `fn()`, `unsafe fn()`, `extern "C" fn()`, `safe fn()`, `for<'a>`).
bool starts_special_type(Str w) {
  // Only a hint for the fast route in TypeParser::type: a word listed here may still begin a path,
  // as in `dyn::X`, and the full tests there decide.
  switch (w.size()) {
    case 1: return w[0] == '_';
    case 2: return w == "fn";
    case 3: return w == "dyn" || w == "for";
    case 4: return w == "impl" || w == "safe";
    case 6: return w == "unsafe" || w == "extern";
    default: return false;
  }
}

// A recursive descent over types. `d` counts the nesting and grows as types nest; type and path
// compare it with kMaxDepth, so the stack use is bounded. Bounds, binders and function signatures
// are stepped over and leave only tokens and a kind, while paths, elements and plain type
// arguments are kept as structure.
struct TypeParser {
  TypeArena* arena = nullptr;  // where the types go; the heap when null
  Expected<TypePtr> type(ParseStream& in, bool allow_plus, std::uint32_t d);
  Expected<TypePtr> path_type(ParseStream& in, TypePtr ty, const Token* start, bool allow_plus, std::uint32_t d);
  Status bounds(ParseStream& in, bool allow_plus, std::uint32_t d);
  Status bound(ParseStream& in, std::uint32_t d);
  Expected<Path> path(ParseStream& in, bool expr_style, std::uint32_t d);
  Status segment_args(ParseStream& in, PathSegment& seg, bool expr_style, std::uint32_t d);
  Status angle_args(ParseStream& in, PathSegment& seg, std::uint32_t d);
  Status bare_fn(ParseStream& in, std::uint32_t d);
  Status return_type(ParseStream& in, std::uint32_t d);
  Status for_binder(ParseStream& in);
  Status const_arg(ParseStream& in);
};

// `for<...>` binder (lifetimes, or types and consts for newer binders).
Status TypeParser::for_binder(ParseStream& in) {
  // The caller has seen the `for`. The content is skipped to the matching `>` and not parsed.
  in.next_seen();  // for
  auto lt = in.parse_punct('<');
  if (!lt) return lt.error();
  skip_angled(in, [](const Token* t) { return t->is_punct('>'); });
  auto gt = in.parse_punct('>');
  if (!gt) return gt.error();
  return Ok{};
}

Status TypeParser::return_type(ParseStream& in, std::uint32_t d) {
  if (in.peek_puncts("->")) {
    in.skip_puncts(2);
    // `+` is not allowed here, so in `Fn() -> A + B` the `+ B` stays for the caller, where it
    // belongs to the bound list.
    auto t = type(in, false, d + 1);
    if (!t) return t.error();
  }
  return Ok{};
}

Status TypeParser::bare_fn(ParseStream& in, std::uint32_t d) {
  if (in.peek_word("for")) {
    auto b = for_binder(in);
    if (!b) return b;
  }
  if (in.peek_word("unsafe")) in.next_seen();
  if (in.peek_word("safe")) in.next_seen();
  if (in.peek_word("extern")) {
    in.next_seen();
    if (in.peek_lit_kind(LitKind::Str)) in.next_seen();
  }
  auto f = in.parse_word("fn");
  if (!f) return f.error();
  // The parameters are consumed as one group and not looked into.
  auto params = in.parse_group(Delimiter::Parenthesis);
  if (!params) return params.error();
  return return_type(in, d);
}

Status TypeParser::const_arg(ParseStream& in) {
  // With the sign gone, the literal or block that remains is a single tree.
  if (in.peek_punct('-')) in.next_seen();
  if (in.peek_lit() || in.peek_group(Delimiter::Brace)) {
    in.next_seen();
    return Ok{};
  }
  return in.expected("const argument");
}

Status TypeParser::angle_args(ParseStream& in, PathSegment& seg, std::uint32_t d) {
  const Token* start = in.pos();
  in.next_seen();  // '<'
  seg.args = PathSegment::Args::Angle;
  while (true) {
    // Ends an empty list and one with a trailing comma. One `>` character is taken at a time, so
    // the `>>` of `Vec<Vec<u8>>` closes the inner list and then the outer.
    if (in.peek_punct('>')) {
      in.next_seen();
      break;
    }
    GenericArgument arg;
    const Token* arg_start = in.pos();
    if (in.peek_lifetime()) {
      arg.kind = GenericArgument::Kind::Lifetime;
      arg.lifetime = *in.parse_lifetime();
    } else if (in.peek_lit() || in.peek_group(Delimiter::Brace) || (in.peek_punct('-') && in.peek_lit(1))) {
      arg.kind = GenericArgument::Kind::Const;
      auto c = const_arg(in);
      if (!c) return c;
    } else {
      // A type, or `Name = T`, `Name<'a> = T`, `Name: Bound`, `method(..): Send`,
      // whose left side reads like a one-segment type path.
      auto t = type(in, true, d + 1);
      if (!t) return t.error();
      const Type& ty = **t;
      // A name can stand before `=` or `:` only if it is one plain segment; arguments are allowed,
      // as in `Name<'a> = T`.
      bool simple = ty.kind == Type::Kind::Path && !ty.qself && !ty.path.leading_colon && ty.path.segments.size() == 1;
      if (simple && in.peek_punct('=') && !in.peek_puncts("==")) {
        in.next_seen();
        if (in.peek_lit() || in.peek_group(Delimiter::Brace) || in.peek_punct('-')) {
          arg.kind = GenericArgument::Kind::AssocConst;
          auto c = const_arg(in);
          if (!c) return c;
        } else {
          arg.kind = GenericArgument::Kind::AssocType;
          // Parsed to find where it ends. The type is dropped and `arg.tokens` keeps its text.
          auto v = type(in, true, d + 1);
          if (!v) return v.error();
        }
      } else if (simple && in.peek_punct(':') && !in.peek_puncts("::")) {
        in.next_seen();
        arg.kind = GenericArgument::Kind::Constraint;
        auto b = bounds(in, true, d + 1);
        if (!b) return b;
      } else {
        arg.kind = GenericArgument::Kind::Type;
        // The one kind of argument whose type is kept.
        arg.ty = move(*t);
      }
    }
    arg.tokens = in.since(arg_start);
    seg.angle.push_back(move(arg));
    if (in.peek_punct(',')) {
      in.next_seen();
      continue;
    }
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    break;
  }
  // From `<` to `>`; a `::` in front is not included.
  seg.arg_tokens = in.since(start);
  return Ok{};
}

Status TypeParser::segment_args(ParseStream& in, PathSegment& seg, bool expr_style, std::uint32_t d) {
  // The turbofish form is accepted in types and in expressions alike.
  if (in.peek_puncts("::") && in.peek_punct('<', 2)) {
    in.skip_puncts(2);
    return angle_args(in, seg, d);
  }
  // In an expression a bare `<` compares and a parenthesis is a call, so both are left in the
  // stream.
  if (expr_style) return Ok{};
  // `<=` and `<<=` are operators. A plain `<<` is let through, since `Vec<<T as A>::B>` starts its
  // arguments that way.
  if (in.peek_punct('<') && !in.peek_puncts("<=") && !in.peek_puncts("<<=")) return angle_args(in, seg, d);
  // The `Fn(A, B) -> C` form: the inputs are stepped over as one group.
  if (in.peek_group(Delimiter::Parenthesis)) {
    const Token* start = in.pos();
    seg.args = PathSegment::Args::Paren;
    in.next_seen();
    auto r = return_type(in, d);
    if (!r) return r;
    seg.arg_tokens = in.since(start);
  }
  return Ok{};
}

Expected<Path> TypeParser::path(ParseStream& in, bool expr_style, std::uint32_t d) {
  if (d > kMaxDepth) return too_deep(in);
  Path p;
  p.segments.reserve(count_segments(in));
  const Token* start = in.pos();
  if (in.peek_puncts("::")) {
    p.leading_colon = true;
    in.skip_puncts(2);
  }
  while (true) {
    const Token* id = in.peek_seen();
    const Str text = id && id->is_ident() ? in.text(id) : Str();
    // Of the keywords, only the four that can be path segments are let through.
    if (!id || !id->is_ident() ||
        (is_keyword(text) && text != "self" && text != "Self" && text != "super" && text != "crate")) {
      return in.expected("identifier");
    }
    PathSegment seg;
    seg.ident = in.next_seen();
    auto a = segment_args(in, seg, expr_style, d);
    if (!a) return a.error();
    p.segments.push_back(move(seg));
    // The `::` is consumed only together with a name after it, so the path does not swallow one
    // that belongs to what follows.
    if (in.peek_puncts("::") && in.peek_any_ident(2)) {
      in.skip_puncts(2);
      continue;
    }
    break;
  }
  p.tokens = in.since(start);
  return p;
}

Status TypeParser::bound(ParseStream& in, std::uint32_t d) {
  if (in.peek_lifetime()) {
    (void)in.parse_lifetime();
    return Ok{};
  }
  // A bound in parentheses, such as `(?Sized)`, is stepped over whole.
  if (in.peek_group(Delimiter::Parenthesis)) {
    in.next_seen();
    return Ok{};
  }
  if (in.peek_word("use") && in.peek_punct('<', 1)) {
    // Drops `use` and `<`; the captured names up to the `>` are skipped.
    in.next_seen();
    in.next_seen();
    skip_angled(in, [](const Token* t) { return t->is_punct('>'); });
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    return Ok{};
  }
  // Modifiers: `?`, `~const`, `[const]`, `const`, `async`, `!`, `for<..>`.
  while (true) {
    // Each round takes one modifier, so they may come in any number and order; the first token
    // that is none starts the trait's path.
    if (in.peek_punct('?') || in.peek_punct('!')) in.next_seen();
    else if (in.peek_punct('~') && in.peek_word("const", 1)) in.skip_puncts(2);
    else if (in.peek_group(Delimiter::Bracket)) in.next_seen();
    else if (in.peek_word("const") || in.peek_word("async")) in.next_seen();
    else if (in.peek_word("for") && in.peek_punct('<', 1)) {
      auto b = for_binder(in);
      if (!b) return b;
    } else break;
  }
  auto p = path(in, false, d + 1);
  if (!p) return p.error();
  return Ok{};
}

Status TypeParser::bounds(ParseStream& in, bool allow_plus, std::uint32_t d) {
  auto first = bound(in, d);
  if (!first) return first;
  while (allow_plus && in.peek_punct('+')) {
    in.next_seen();
    const Token* t = in.peek_seen();
    // Rust allows a `+` at the end of a bound list. If the next token cannot start a bound, the
    // list ends there instead of failing.
    bool starts_bound = t && (t->is_ident() || t->is_punct('\'') || t->is_punct('?') || t->is_punct('~') ||
                              t->is_punct('!') || t->is_punct(':') || t->is_open(Delimiter::Parenthesis) ||
                              t->is_open(Delimiter::Bracket));
    if (!starts_bound) break;
    auto b = bound(in, d);
    if (!b) return b;
  }
  return Ok{};
}

// A path, a macro call, or a bound list that starts with a path, made in
// `ty`, which starts at `start`.
Expected<TypePtr> TypeParser::path_type(ParseStream& in, TypePtr ty, const Token* start, bool allow_plus,
                                        std::uint32_t d) {
  auto p = path(in, false, d + 1);
  if (!p) return p.error();
  // `name!(...)` in type position. The group is required, and `!=` is excluded so that a
  // comparison after a path is not read as a macro.
  if (in.peek_punct('!') && !in.peek_puncts("!=") && in.peek_any_group(1)) {
    in.next_seen();
    in.next_tree();
    ty->kind = Type::Kind::Macro;
  } else if (allow_plus && in.peek_punct('+')) {
    // A trait object written without `dyn`, as in `A + B`. The path parsed above is dropped; the
    // tokens still cover all of it.
    in.next_seen();
    auto b = bounds(in, true, d + 1);
    if (!b) return b.error();
    ty->kind = Type::Kind::TraitObject;
  } else {
    ty->kind = Type::Kind::Path;
    ty->path = move(*p);
  }
  ty->tokens = in.since(start);
  return move(ty);
}

Expected<TypePtr> TypeParser::type(ParseStream& in, bool allow_plus, std::uint32_t d) {
  if (d > kMaxDepth) return too_deep(in);
  TypePtr ty = TypePtr::make(arena);
  const Token* start = in.pos();
  // The raw token is needed to notice an invisible group; peek_seen would look through one that
  // holds a single tree.
  const Token* raw = in.peek();
  if (!raw) return in.expected("type");
  // Must be called after the last token of the type is consumed, since the range ends at the
  // stream's position. It gives `ty` away.
  auto finish = [&]() -> Expected<TypePtr> {
    ty->tokens = in.since(start);
    return move(ty);
  };

  // A type substituted by a macro is kept as a Group around the real one. A substituted lifetime
  // is left out: it starts a bound list and is dealt with further down.
  if (raw->is_open(Delimiter::None) && !grouped_lifetime(raw)) {
    in.next_tree();
    ParseStream inner = in.nested(raw + 1, raw + raw->skip(), close_span(raw));
    ty->kind = Type::Kind::Group;
    auto e = type(inner, true, d + 1);
    // A failure inside is not reported: the type stays a Group without an element, and its tokens
    // are still there to be emitted.
    if (e && inner.empty()) ty->elem = move(*e);
    if (allow_plus && in.peek_punct('+')) {
      in.next_seen();
      auto b = bounds(in, true, d + 1);
      if (!b) return b.error();
      ty->kind = Type::Kind::TraitObject;
      // The element was only the first of several bounds, so it no longer describes the type.
      ty->elem = TypePtr();
    }
    return finish();
  }
  const Token* t = in.peek_seen();
  // Most types are paths: an identifier that starts no other kind of type
  // goes there without the tests below.
  if (t->is_ident() && !starts_special_type(in.text(t))) return path_type(in, move(ty), start, allow_plus, d);
  if (t->is_open(Delimiter::Parenthesis)) {
    const Token* g = t;
    in.next_seen();
    ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
    // `()` is the tuple with no elements.
    if (inner.empty()) {
      ty->kind = Type::Kind::Tuple;
      return finish();
    }
    bool trailing = false;
    while (!inner.empty()) {
      auto e = type(inner, true, d + 1);
      if (!e) return e.error();
      ty->elems.push_back(move(*e));
      trailing = false;
      if (inner.empty()) break;
      auto c = inner.parse_punct(',');
      if (!c) return c.error();
      trailing = true;
    }
    // The comma makes the difference: `(T)` is T in parentheses and `(T,)` a tuple of one.
    if (ty->elems.size() == 1 && !trailing) {
      ty->kind = Type::Kind::Paren;
      ty->elem = move(ty->elems[0]);
      ty->elems.clear();
      if (allow_plus && in.peek_punct('+')) {
        in.next_seen();
        auto b = bounds(in, true, d + 1);
        if (!b) return b.error();
        ty->kind = Type::Kind::TraitObject;
        ty->elem = TypePtr();
      }
    } else {
      ty->kind = Type::Kind::Tuple;
    }
    return finish();
  }
  if (t->is_open(Delimiter::Bracket)) {
    const Token* g = t;
    in.next_seen();
    ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
    auto e = type(inner, true, d + 1);
    if (!e) return e.error();
    ty->elem = move(*e);
    if (inner.empty()) {
      ty->kind = Type::Kind::Slice;
    } else {
      auto semi = inner.parse_punct(';');
      if (!semi) return semi.error();
      // Only a check that something follows the `;`; the length itself is left unparsed.
      if (inner.empty()) return inner.expected("array length");
      ty->kind = Type::Kind::Array;  // the length is any expression
    }
    return finish();
  }
  if (t->is_punct('!')) {
    in.next_seen();
    ty->kind = Type::Kind::Never;
    return finish();
  }
  if (t->is_punct('*')) {
    in.next_seen();
    if (in.peek_word("mut")) ty->mut = true;
    else if (!in.peek_word("const")) return in.expected("`const` or `mut`");
    // Consumes the `const` or `mut` just seen.
    in.next_seen();
    // Without bounds, so that a `+` after the pointee is left for the caller; references do the
    // same below.
    auto e = type(in, false, d + 1);
    if (!e) return e.error();
    ty->kind = Type::Kind::Ptr;
    ty->elem = move(*e);
    return finish();
  }
  if (t->is_punct('&')) {
    in.next_seen();
    if (in.peek_lifetime()) ty->lifetime = *in.parse_lifetime();
    if (in.peek_word("mut")) {
      in.next_seen();
      ty->mut = true;
    }
    auto e = type(in, false, d + 1);
    if (!e) return e.error();
    ty->kind = Type::Kind::Reference;
    ty->elem = move(*e);
    return finish();
  }
  if (t->is_punct('<')) {
    // `<X as Trait>::Name` or `<X>::Name`.
    in.next_seen();
    // The self type goes in `qself`, while the trait's segments and the names after `>` share one
    // path: `<T as Iterator>::Item` has the segments `Iterator` and `Item`, and `<T>::Item` just
    // `Item`.
    auto q = type(in, true, d + 1);
    if (!q) return q.error();
    ty->qself = move(*q);
    if (in.peek_word("as")) {
      in.next_seen();
      auto p = path(in, false, d + 1);
      if (!p) return p.error();
      ty->path = move(*p);
    }
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    // A qualified type must name something after the `>`, so one `::` at least is required.
    if (!in.peek_puncts("::")) return in.expected("`::`");
    while (in.peek_puncts("::")) {
      in.skip_puncts(2);
      const Token* id = in.peek_seen();
      if (!id || !id->is_ident()) return in.expected("identifier");
      PathSegment seg;
      seg.ident = in.next_seen();
      auto a = segment_args(in, seg, false, d);
      if (!a) return a.error();
      ty->path.segments.push_back(move(seg));
    }
    // Replaces the range of the trait's path by one over the whole type, from the `<` on.
    ty->path.tokens = in.since(start);
    ty->kind = Type::Kind::Path;
    return finish();
  }
  // A bare bound list that starts with `?Trait` or a lifetime, as in `'a + Trait`.
  if (t->is_punct('?') || in.peek_lifetime()) {
    auto b = bounds(in, allow_plus, d + 1);
    if (!b) return b.error();
    ty->kind = Type::Kind::TraitObject;
    return finish();
  }
  if (in.is_word(t, "_")) {
    in.next_seen();
    ty->kind = Type::Kind::Infer;
    return finish();
  }
  // Followed by `::` or `:`, the word is an ordinary name, and the path case at the end takes it.
  if ((in.is_word(t, "dyn") || in.is_word(t, "impl")) && !in.peek_puncts("::") &&
      !(in.peek_seen(1) && in.peek_seen(1)->is_punct(':'))) {
    in.next_seen();
    auto b = bounds(in, allow_plus, d + 1);
    if (!b) return b.error();
    // `t` still points at the word in the token buffer, though the stream has moved on.
    ty->kind = in.is_word(t, "dyn") ? Type::Kind::TraitObject : Type::Kind::ImplTrait;
    return finish();
  }
  if (in.is_word(t, "fn") || in.is_word(t, "unsafe") || in.is_word(t, "extern") || in.is_word(t, "safe") ||
      (in.is_word(t, "for") && in.peek_punct('<', 1))) {
    if (in.is_word(t, "for")) {
      // `for<'a> fn(..)` or a bare trait object `for<'a> Trait<'a>`.
      ParseStream f = in.fork();
      // Reads the binder on a copy to see what comes after it. `in` still stands before the `for`,
      // which bare_fn and bounds read again themselves.
      auto b = for_binder(f);
      if (!b) return b.error();
      if (!(f.peek_word("fn") || f.peek_word("unsafe") || f.peek_word("extern"))) {
        auto bs = bounds(in, allow_plus, d + 1);
        if (!bs) return bs.error();
        ty->kind = Type::Kind::TraitObject;
        return finish();
      }
    }
    auto f = bare_fn(in, d);
    if (!f) return f.error();
    ty->kind = Type::Kind::BareFn;
    return finish();
  }
  // Reached by a path with a leading `::` and by the special words that turned out to be plain
  // names.
  if (t->is_ident() || in.peek_puncts("::")) return path_type(in, move(ty), start, allow_plus, d);
  return in.expected("type");
}

}  // namespace

// The depth starts from the stream's own, so groups already entered and types nested in them count
// against one limit. Types made through these functions go on the heap.
Expected<TypePtr> parse_type(ParseStream& in) { return TypeParser{}.type(in, true, in.depth()); }
Expected<TypePtr> parse_type_no_bounds(ParseStream& in) { return TypeParser{}.type(in, false, in.depth()); }

Expected<Path> parse_expr_path(ParseStream& in) {
  TypeParser p;
  if (in.peek_punct('<')) {
    // A qualified path: parse it like a type path, then the rest expression-style.
    auto t = p.type(in, false, in.depth());
    if (!t) return t.error();
    if ((*t)->kind != Type::Kind::Path) return error_spanning((*t)->tokens, "expected path");
    // Only the path is returned; the self type in front is dropped.
    return move((*t)->path);
  }
  // Expression style: generic arguments need the `::`, so `a < b` ends after `a`.
  return p.path(in, true, in.depth());
}

Status parse_turbofish(ParseStream& in) {
  // No `::` is a success that consumes nothing. Once it is there, a `<` must follow.
  if (!in.peek_puncts("::")) return Ok{};
  in.skip_puncts(2);
  if (!in.peek_punct('<')) return in.expected("`<`");
  // Filled by angle_args and thrown away: only the stream's progress matters.
  PathSegment seg;
  return TypeParser{}.angle_args(in, seg, in.depth());
}

// ---------------------------------------------------------------------------
// Generics

void WhereClause::to_tokens(TokenStream& out) const {
  // A `where` without predicates is dropped altogether.
  if (predicates.empty()) return;
  out.ident("where", where_span);
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    if (i) out.punct(',');
    out.append(predicates[i]);
  }
  if (trailing_comma) out.punct(',');
}

void WhereClause::push(TokenStream predicate) {
  // A clause the input did not have gets the call site as its span; one that was written keeps its
  // own.
  if (!present) {
    present = true;
    where_span = kCallSite;
  }
  predicates.push_back(move(predicate));
  // The comma, if any, stood after the predicate that was last until now; to_tokens writes the
  // separators itself.
  trailing_comma = false;
}

bool Generics::has_type_param() const {
  for (const GenericParam& p : params)
    if (p.kind == GenericParam::Kind::Type) return true;
  return false;
}

// The parameters as declared after `impl`: with bounds and without defaults, which Rust does not
// allow there. `<'a, T: Clone = u8, const N: usize>` gives `<'a, T: Clone, const N: usize>`.
void Generics::impl_generics(TokenStream& out) const {
  if (params.empty()) return;
  out.punct('<');
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out.punct(',');
    for (const Attribute& a : params[i].attrs)
      if (!a.is("doc")) out.append(a.tokens);
    out.append(params[i].head);
  }
  out.punct('>');
}

// The parameters as arguments of the type, names alone: the same list gives `<'a, T, N>`.
void Generics::ty_generics(TokenStream& out) const {
  if (params.empty()) return;
  out.punct('<');
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out.punct(',');
    const GenericParam& p = params[i];
    // The stored identifier has no quote, so one is put in front, joint to the name so that the
    // two read as a lifetime.
    if (p.kind == GenericParam::Kind::Lifetime) out.punct('\'', Spacing::Joint, p.ident->span);
    out.push(*p.ident);
  }
  out.punct('>');
}

namespace {

bool is_punct_tok(const Token* t, char c) { return t->is_punct(c); }

Status parse_generics(ParseStream& in, Generics& g) {
  if (!in.peek_punct('<')) return Ok{};
  g.lt = in.next_seen();
  while (!in.peek_punct('>')) {
    // Without this test an unclosed list would go on at the end of the input.
    if (in.empty()) return in.expected("`>`");
    GenericParam p;
    auto attrs = parse_outer_attrs(in);
    if (!attrs) return attrs.error();
    p.attrs = move(*attrs);
    // Starts after the attributes, which impl_generics writes separately.
    const Token* head = in.pos();
    if (in.peek_lifetime()) {
      p.kind = GenericParam::Kind::Lifetime;
      p.ident = *in.parse_lifetime();
      if (in.peek_punct(':')) {
        in.next_seen();
        skip_angled(in, [](const Token* t) { return is_punct_tok(t, ',') || is_punct_tok(t, '>'); });
      }
      p.head = in.since(head);
    } else if (in.peek_word("const")) {
      p.kind = GenericParam::Kind::Const;
      in.next_seen();
      auto id = in.parse_any_ident();
      if (!id) return id.error();
      p.ident = *id;
      auto colon = in.parse_punct(':');
      if (!colon) return colon.error();
      // Parsed for its end only; the type's text is part of `head`.
      auto ty = parse_type(in);
      if (!ty) return ty.error();
      p.head = in.since(head);
    } else {
      p.kind = GenericParam::Kind::Type;
      auto id = in.parse_any_ident();
      if (!id) return id.error();
      p.ident = *id;
      if (in.peek_punct(':')) {
        in.next_seen();
        // Also stops at `=`, where the default begins. The `=` in `Iterator<Item = X>` lies inside
        // angle brackets and does not count.
        skip_angled(in, [](const Token* t) {
          return is_punct_tok(t, ',') || is_punct_tok(t, '>') || is_punct_tok(t, '=');
        });
      }
      p.head = in.since(head);
    }
    if (in.peek_punct('=')) {
      in.next_seen();
      const Token* def = in.pos();
      // The default may be a type or a constant, so it is taken as tokens up to the `,` or `>`
      // outside brackets.
      skip_angled(in, [](const Token* t) { return is_punct_tok(t, ',') || is_punct_tok(t, '>'); });
      p.default_value = in.since(def);
    }
    g.params.push_back(move(p));
    if (in.peek_punct(',')) {
      in.next_seen();
      continue;
    }
    if (!in.peek_punct('>')) return in.expected("`,` or `>`");
  }
  g.gt = in.next_seen();
  return Ok{};
}

// A where clause ends at the body's braces, at `;`, or at the end.
void parse_where_clause(ParseStream& in, WhereClause& w) {
  if (!in.peek_word("where")) return;
  w.present = true;
  w.where_span = in.next_seen()->span;
  auto ends = [](const Token* t) { return t->is_punct(',') || t->is_punct(';') || t->is_open(Delimiter::Brace); };
  while (!in.empty() && !in.peek_punct(';') && !in.peek_group(Delimiter::Brace)) {
    const Token* start = in.pos();
    skip_angled(in, ends);
    TokenStream pred;
    pred.pool = in.pool();
    pred.append(in.since(start));
    // A stray comma yields no tokens and adds no predicate.
    if (!pred.empty()) w.predicates.push_back(move(pred));
    w.trailing_comma = false;
    if (in.peek_punct(',')) {
      in.next_seen();
      // Holds after the loop only if the last predicate was followed by a comma; with no predicate
      // there is nothing for it to trail.
      w.trailing_comma = !w.predicates.empty();
    } else {
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Items

void parse_visibility(ParseStream& in, TokenRange& vis) {
  // Sets `vis` to what was consumed, an empty range when no visibility is written. This does not
  // fail.
  const Token* start = in.pos();
  const Token* raw = in.peek();
  if (raw && raw->is_open(Delimiter::None)) {
    // `$vis` from a macro: an invisible group holding a visibility or nothing.
    const Token* inner = raw + 1;
    // An empty group is a `$vis` that matched nothing. `crate` followed by a colon starts a path
    // such as `crate::X`, so that group is the field's type and stays in the stream.
    if (inner == raw + raw->skip() || in.is_word(inner, "pub") || (in.is_word(inner, "crate") && !inner[1].is_punct(':'))) {
      in.next_tree();
      vis = in.since(start);
      return;
    }
  }
  if (in.peek_word("pub")) {
    in.next_seen();
    if (in.peek_group(Delimiter::Parenthesis)) {
      const Token* g = in.peek_seen();
      const Token* inner = g + 1;
      const Token* close = g + g->skip();
      // After `pub`, parentheses can also be the type of a tuple field. `pub (crate)` restricts,
      // but in `pub (crate::X)` more follows the word, so the group is left to the type parser.
      bool restricted = inner != close && ((in.is_word(inner, "crate") || in.is_word(inner, "self") ||
                                            in.is_word(inner, "super")) && inner + 1 == close);
      // `pub(in path)` is the one restricted form with more than one word.
      if (inner != close && in.is_word(inner, "in")) restricted = true;
      if (restricted) in.next_seen();
    }
  } else if (in.peek_word("crate") && !in.peek_puncts("::") && !(in.peek_seen(1) && in.peek_seen(1)->is_punct(':'))) {
    in.next_seen();
  }
  vis = in.since(start);
}

Expected<Field> parse_field(ParseStream& in, bool named, TypeArena& types) {
  Field f;
  const Token* start = in.pos();
  auto attrs = parse_outer_attrs(in);
  if (!attrs) return attrs.error();
  f.attrs = move(*attrs);
  parse_visibility(in, f.vis);
  if (in.peek_word("unsafe") && !in.peek_puncts("::")) in.next_seen();
  if (named) {
    auto id = in.parse_any_ident();
    if (!id) return id.error();
    f.ident = *id;
    auto colon = in.parse_punct(':');
    if (!colon) return colon.error();
  }
  // Field types go in the item's arena, unlike those from parse_type.
  auto ty = TypeParser{&types}.type(in, true, in.depth());
  if (!ty) return ty.error();
  f.ty = move(*ty);
  if (in.peek_punct('=')) {
    in.next_seen();
    const Token* def = in.pos();
    // The default is an expression: its end is found and its tokens kept, without parsing it.
    skip_expr(in);
    f.default_value = in.since(def);
  }
  f.tokens = in.since(start);
  return f;
}

Status parse_fields(ParseStream& in, Fields& out, TypeArena& types) {
  // The caller has seen a `{` or `(` here, so the token exists and its delimiter tells named
  // fields from positional ones.
  const Token* g = in.peek_seen();
  bool named = g->is_open(Delimiter::Brace);
  out.style = named ? Fields::Style::Named : Fields::Style::Unnamed;
  auto body = in.parse_group(g->delim());
  if (!body) return body.error();
  ParseStream& b = *body;
  out.list.reserve(count_elements(b));
  while (!b.empty()) {
    auto f = parse_field(b, named, types);
    if (!f) return f.error();
    out.list.push_back(move(*f));
    // The last field needs no comma, and after a trailing one the loop's own test ends the list.
    if (b.empty()) break;
    auto c = b.parse_punct(',');
    if (!c) return c.error();
  }
  return Ok{};
}

Expected<Variant> parse_variant(ParseStream& in, TypeArena& types) {
  Variant v;
  const Token* start = in.pos();
  auto attrs = parse_outer_attrs(in);
  if (!attrs) return attrs.error();
  v.attrs = move(*attrs);
  // A visibility on a variant is read and dropped.
  TokenRange vis;
  parse_visibility(in, vis);
  auto id = in.parse_any_ident();
  if (!id) return id.error();
  v.ident = *id;
  if (in.peek_group(Delimiter::Brace) || in.peek_group(Delimiter::Parenthesis)) {
    auto f = parse_fields(in, v.fields, types);
    if (!f) return f.error();
  }
  if (in.peek_punct('=')) {
    in.next_seen();
    const Token* d = in.pos();
    skip_expr(in);
    v.discriminant = in.since(d);
    // An `=` with nothing before the next comma or the end.
    if (v.discriminant.empty()) return in.expected("expression");
  }
  v.tokens = in.since(start);
  return v;
}

}  // namespace

void skip_expr(ParseStream& in) {
  // Angle brackets count only after `::` (a turbofish), at the start (a
  // qualified path) and inside such brackets; elsewhere `<` compares.
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  while (const Token* t = in.peek()) {
    const Token* s = see_through(t);
    if (depth == 0 && s->is_punct(',')) break;
    // In `f::<A, B>(), z` the `<` follows a colon, so the comma between `A` and `B` is passed and
    // the scan stops before `z`. In `x < y, z` it follows a name, and the scan stops at the first
    // comma.
    if (s->is_punct('<') && (depth > 0 || !prev || prev->is_punct(':'))) ++depth;
    else if (s->is_punct('>') && depth > 0 && !gt_is_arrow(prev, s)) --depth;
    prev = s;
    in.next_tree();
  }
}

Expected<DeriveInput> parse_derive_input(const TokenStream& input) {
  ParseStream in = ParseStream::of(input);
  DeriveInput item;
  // The item keeps pointers into `input`, which must stay alive and unchanged for as long as the
  // item is used.
  item.pool = input.pool;
  item.tokens = input.range();
  auto attrs = parse_outer_attrs(in);
  if (!attrs) return attrs.error();
  item.attrs = move(*attrs);
  parse_visibility(in, item.vis);
  if (in.peek_word("struct")) {
    item.kind = DeriveInput::Kind::Struct;
  } else if (in.peek_word("enum")) {
    item.kind = DeriveInput::Kind::Enum;
  } else if (in.peek_word("union") && in.peek_any_ident(1)) {
    // `union` is not reserved in Rust, so it counts only with a name after it.
    item.kind = DeriveInput::Kind::Union;
  } else {
    if (in.empty()) return in.expected("one of: `struct`, `enum`, `union`");
    return in.error("expected one of: `struct`, `enum`, `union`");
  }
  in.next_seen();
  auto id = in.parse_any_ident();
  if (!id) return id.error();
  item.ident = *id;
  auto g = parse_generics(in, item.generics);
  if (!g) return g.error();

  if (item.kind == DeriveInput::Kind::Enum) {
    // An enum's where clause stands before the braces.
    parse_where_clause(in, item.generics.where_clause);
    auto body = in.parse_group(Delimiter::Brace);
    if (!body) return body.error();
    ParseStream& b = *body;
    item.variants.reserve(count_elements(b));
    while (!b.empty()) {
      auto v = parse_variant(b, item.types);
      if (!v) return v.error();
      item.variants.push_back(move(*v));
      if (b.empty()) break;
      auto c = b.parse_punct(',');
      if (!c) return c.error();
    }
    item.variants.shrink_to_fit();  // the list lives through the whole derive
  } else {
    // Structs with braces, unit structs and unions have the where clause here. A tuple struct has
    // it after its fields, so a `(` is accepted only if no clause was found at this point.
    parse_where_clause(in, item.generics.where_clause);
    if (in.peek_group(Delimiter::Parenthesis) && item.kind == DeriveInput::Kind::Struct &&
        !item.generics.where_clause.present) {
      auto f = parse_fields(in, item.fields, item.types);
      if (!f) return f.error();
      // Finds nothing and changes nothing when there is no `where`.
      parse_where_clause(in, item.generics.where_clause);
      auto semi = in.parse_punct(';');
      if (!semi) return semi.error();
    } else if (in.peek_group(Delimiter::Brace)) {
      auto f = parse_fields(in, item.fields, item.types);
      if (!f) return f.error();
    } else if (in.peek_punct(';') && item.kind == DeriveInput::Kind::Struct) {
      in.next_seen();
      item.fields.style = Fields::Style::Unit;
    } else {
      return in.expected(item.kind == DeriveInput::Kind::Struct ? "`where`, `{`, `(`, or `;`" : "`{`");
    }
  }
  // The item must use up the whole input.
  if (!in.empty()) return in.error("unexpected token");
  return item;
}

}  // namespace syntax
}  // namespace varrow
