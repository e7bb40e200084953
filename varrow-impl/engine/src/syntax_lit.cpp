// The syntax layer's words and literals: keywords, the kinds of literal,
// string values read and written.
#include "syntax.hpp"

#include <cstring>

namespace varrow {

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
  static_assert([] {
    for (std::size_t i = 1; i < countof(kKeywords); ++i)
      if (!(kKeywords[i - 1] < kKeywords[i])) return false;
    return true;
  }());
  // The keywords of first character c are [kStart[c], kStart[c + 1]).
  struct Starts {
    std::uint8_t at[129];
  };
  static constexpr Starts kStart = [] {
    Starts s{};
    std::size_t k = 0;
    for (unsigned c = 0; c <= 128; ++c) {
      while (k < countof(kKeywords) && static_cast<unsigned char>(kKeywords[k][0]) < c) ++k;
      s.at[c] = static_cast<std::uint8_t>(k);
    }
    return s;
  }();
  if (s.size() < 2 || s.size() > 8) return false;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c >= 128) return false;
  // The first character matches in the bucket; the rest, of at most seven,
  // is compared here rather than by a call.
  for (std::size_t i = kStart.at[c]; i < kStart.at[c + 1]; ++i) {
    const Str k = kKeywords[i];
    if (k.size() != s.size()) continue;
    std::size_t j = 1;
    while (j < s.size() && k[j] == s[j]) ++j;
    if (j == s.size()) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Literals

namespace {

bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Index just past the closing quote of a string-like literal starting at
// `i` (at the opening quote or the `r` of a raw string), or npos.
std::size_t string_end(Str t, std::size_t i) {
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
  const char* const end = t.data() + t.size();
  const char* from = t.data() + i + 1;
  while (from < end) {
    const auto* quote = static_cast<const char*>(std::memchr(from, q, static_cast<std::size_t>(end - from)));
    if (!quote) return Str::npos;
    const auto* escape = static_cast<const char*>(std::memchr(from, '\\', static_cast<std::size_t>(quote - from)));
    if (!escape) return static_cast<std::size_t>(quote - t.data()) + 1;
    from = escape + 2;  // the escaped character is no end
  }
  return Str::npos;
}

// End of the digits (and fraction and exponent) of a number literal.
std::size_t number_end(Str t, bool* is_float) {
  *is_float = false;
  std::size_t i = 0;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    bool hex = t[1] == 'x';
    i = 2;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '_' ||
                            (hex && ((t[i] >= 'a' && t[i] <= 'f') || (t[i] >= 'A' && t[i] <= 'F')))))
      ++i;
    return i;
  }
  while (i < t.size() && (is_digit(t[i]) || t[i] == '_')) ++i;
  if (i < t.size() && t[i] == '.' && (i + 1 >= t.size() || !is_ident_start(t[i + 1]))) {
    *is_float = true;
    ++i;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '_')) ++i;
  }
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

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

LitKind lit_kind(Str t) {
  if (t.empty()) return LitKind::Other;
  if (t[0] == '-') return lit_kind(t.substr(1));
  char c = t[0];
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
    if (suffix == "f32" || suffix == "f64" || suffix == "f16" || suffix == "f128") return LitKind::Float;
    return is_float ? LitKind::Float : LitKind::Int;
  }
  if (t == "true" || t == "false") return LitKind::Bool;
  return LitKind::Other;
}

Str lit_suffix(Str t) {
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  if (t.empty()) return {};
  if (is_digit(t[0])) {
    bool is_float = false;
    return t.substr(number_end(t, &is_float));
  }
  std::size_t start = 0;
  if (t[0] == 'b' || t[0] == 'c') start = 1;
  std::size_t end = string_end(t, start);
  if (end == Str::npos) return {};
  return t.substr(end);
}

Optional<Str> lit_str_value(Str t, String& scratch) {
  if (t.empty()) return nullopt;
  std::size_t end = string_end(t, 0);
  if (end != t.size()) return nullopt;  // none, or a suffix follows
  if (t[0] == 'r') {
    std::size_t hashes = 0;
    while (1 + hashes < t.size() && t[1 + hashes] == '#') ++hashes;
    std::size_t begin = 2 + hashes, stop = end - 1 - hashes;
    if (stop < begin) return nullopt;
    const Str body(t.data() + begin, stop - begin);
    if (!std::memchr(body.data(), '\r', body.size())) return body;
    scratch.clear();
    scratch.reserve(body.size());
    for (std::size_t i = begin; i < stop; ++i)
      if (!(t[i] == '\r' && i + 1 < stop && t[i + 1] == '\n')) scratch += t[i];
    return scratch.view();
  }
  if (t[0] != '"') return nullopt;
  // Most literals hold no escape and no `\r`: their value is their text.
  const Str body(t.data() + 1, end - 2);
  if (!std::memchr(body.data(), '\\', body.size()) && !std::memchr(body.data(), '\r', body.size())) return body;
  String& out = scratch;
  out.clear();
  out.reserve(end);  // the value is no longer than the literal
  // Characters that stand for themselves are copied a run at a time; the
  // run goes up to the next backslash or `\r` of `\r\n`.
  std::size_t run = 1;
  for (std::size_t i = 1; i + 1 < end; ++i) {
    const char c = t[i];
    if (c != '\\' && c != '\r') continue;
    if (c == '\r') {
      if (i + 1 < end - 1 && t[i + 1] == '\n') {
        out.append(t.data() + run, i - run);
        run = i + 1;
      }
      continue;
    }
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
        i = j - 1;
        break;
      }
      default:
        return nullopt;
    }
    run = i + 1;
  }
  out.append(t.data() + run, end - 1 - run);
  return out.view();
}

namespace {

// Whether the bytes at `i` are U+202A-U+202E or U+2066-U+2069, the
// characters that change the direction of text, which the compiler rejects
// written raw in a literal.
bool is_bidi_at(Str value, std::size_t i) {
  if (i + 2 >= value.size()) return false;
  const auto b1 = static_cast<unsigned char>(value[i + 1]), b2 = static_cast<unsigned char>(value[i + 2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

// The first byte at or after `i` that a string literal writes as an escape,
// or the size of `value`.
std::size_t plain_until(Str value, std::size_t i) {
  // '1' for each byte that is copied as it is, 64 to a line: all but `"`,
  // `\`, the controls and DEL, and 0xE2, which may start a direction mark.
  // Written out, as computing it would cost every build more than it saves.
  static constexpr char kPlain[] =
      "0000000000000000000000000000000011011111111111111111111111111111"
      "1111111111111111111111111111011111111111111111111111111111111110"
      "1111111111111111111111111111111111111111111111111111111111111111"
      "1111111111111111111111111111111111011111111111111111111111111111";
  static_assert(sizeof kPlain == 257);
  for (; i < value.size(); ++i) {
    const auto u = static_cast<unsigned char>(value[i]);
    if (kPlain[u] != '1' && (u != 0xE2 || is_bidi_at(value, i))) break;
  }
  return i;
}

}  // namespace

bool lit_str_plain(Str value) { return plain_until(value, 0) == value.size(); }

void append_lit_str_body(String& out, Str value) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Characters that need no escape are copied a run at a time.
  std::size_t run = 0;
  for (std::size_t i = plain_until(value, 0); i < value.size(); i = plain_until(value, run)) {
    out.append(value.data() + run, i - run);
    const char c = value[i];
    const auto u = static_cast<unsigned char>(c);
    run = i + 1;
    if (u == 0xE2) {  // a direction mark: an escape of its code point
      const auto b1 = static_cast<unsigned char>(value[i + 1]), b2 = static_cast<unsigned char>(value[i + 2]);
      const unsigned cp = 0x2000u | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
      out += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      out += '}';
      run = i + 3;
      continue;
    }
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
}

String make_lit_str(Str value) {
  String out;
  out.reserve(value.size() + 2);
  out += '"';
  append_lit_str_body(out, value);
  out += '"';
  return out;
}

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
    if (d < 0 || static_cast<std::uint64_t>(d) >= base) return nullopt;
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / base) return nullopt;
    v = v * base + static_cast<std::uint64_t>(d);
    any = true;
  }
  if (!any) return nullopt;
  return v;
}

}  // namespace varrow
