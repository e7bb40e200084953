// The syntax layer's parse stream: peeking, consuming, looking inside
// invisible groups, and the errors of what was expected.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {

// ---------------------------------------------------------------------------
// Parse stream

const Token* see_through(const Token* p) {
  // Nested groups are opened one after another. An empty group, or one with several trees, is
  // returned as the group itself, and null gives null. For a group holding only `x`, skip() is 2
  // and the tree size 1, so `inner + 1` is the closing token and `x` is returned.
  while (p && p->is_open(Delimiter::None)) {
    const Token* inner = p + 1;
    const Token* close = p + p->skip();
    if (inner == close || inner + tree_size(*inner) != close) break;
    p = inner;
  }
  return p;
}

const Token* grouped_lifetime(const Token* p) {
  // Opening token, quote, name, closing token: the closing one is at offset 3. see_through does
  // not open such a group, because it holds two trees.
  if (!p || !p->is_open(Delimiter::None) || p->skip() != 3) return nullptr;
  return p[1].is_punct('\'') && p[1].joint() && p[2].is_ident() ? p + 2 : nullptr;
}


bool ParseStream::spelt(const Token* t, Str w) const {
  const Str s = text(t);
  return s.empty() || (s[0] == w[0] && s == w);
}

// Counts whole trees, so in `a (b c) d` the tree at 2 is `d`. The walk starts at the current
// position on each call, and its cost grows with `n`.
const Token* ParseStream::peek_far(std::size_t n) const {
  const Token* p = pos_;
  for (std::size_t i = 0; i < n; ++i) {
    if (p >= end_) return nullptr;
    p += tree_size(*p);
  }
  return p < end_ ? p : nullptr;
}

const Token* ParseStream::peek_seen_far(std::size_t n) const {
  const Token* p = peek(n);
  // `n` counts the outer trees; an invisible group is one step however much it holds, and is
  // looked into only once reached.
  return p && p->is_open(Delimiter::None) ? see_through(p) : p;
}

bool ParseStream::peek_punct(char c, std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && t->is_punct(c);
}

bool ParseStream::peek_puncts(Str chars, std::size_t n) const {
  // One walk over the trees, each seen through its invisible groups.
  const Token* p = peek(n);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!p) return false;
    const Token* t = p->is_open(Delimiter::None) ? see_through(p) : p;
    if (!t->is_punct(chars[i])) return false;
    // Each character but the last must be joint to the next, so `: :` does not pass for `::`. The
    // spacing of the last one is not checked.
    if (i + 1 < chars.size() && !t->joint()) return false;
    p += tree_size(*p);
    if (p >= end_) p = nullptr;
  }
  return true;
}

// Answers as peek_puncts("::") does at the current position, and can also hand out the tree after
// the separator. `after` is set to null if nothing follows, and is not written when the result is
// false.
bool ParseStream::peek_path_sep(const Token** after) const {
  const Token* p = pos_;
  if (p >= end_) return false;
  const Token* t = p->is_open(Delimiter::None) ? see_through(p) : p;
  if (!t->is_punct(':') || !t->joint()) return false;
  p += tree_size(*p);
  if (p >= end_) return false;
  const Token* u = p->is_open(Delimiter::None) ? see_through(p) : p;
  if (!u->is_punct(':')) return false;
  if (after) {
    p += tree_size(*p);
    *after = p >= end_ ? nullptr : p->is_open(Delimiter::None) ? see_through(p) : p;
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
  const Str text = this->text(t);
  // `_` and keywords are identifier tokens too. peek_any_ident lets them through, and so does
  // parse_any_ident, which relies on it.
  return text != "_" && !is_keyword(text);
}

bool ParseStream::peek_any_ident(std::size_t n) const {
  const Token* t = peek_seen(n);
  return t && t->is_ident();
}

bool ParseStream::peek_lifetime() const {
  // The grouped form needs its own test, as see_through leaves a group of two trees closed.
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
  // A minus sign may be a token of its own, so `-` followed by a literal counts as a literal of
  // two trees.
  if (t->is_punct('-')) {
    const Token* u = peek_seen(n + 1);
    return u && u->is_literal();
  }
  return false;
}

bool ParseStream::peek_lit_kind(LitKind k, std::size_t n) const {
  const Token* t = peek_seen(n);
  // Looks at a single token: a separate `-` before the number makes this false where peek_lit says
  // true.
  return t && t->is_literal() && lit_kind(text(t)) == k;
}

bool ParseStream::peek_group(Delimiter d, std::size_t n) const {
  // see_through would open the very group being asked about, so an invisible group is looked for
  // in the raw tree.
  const Token* t = d == Delimiter::None ? peek(n) : peek_seen(n);
  return t && t->is_open(d);
}

bool ParseStream::peek_any_group(std::size_t n) const {
  const Token* t = peek(n);
  return t && t->is_open();
}

const Token* ParseStream::next_tree() {
  if (pos_ >= end_) return nullptr;
  const Token* t = pos_;
  pos_ += tree_size(*t);
  return t;
}

// Moves as far as next_tree, past the whole outer tree, but returns the token inside an invisible
// group instead of the group.
const Token* ParseStream::next_seen() {
  const Token* t = pos_;
  if (t >= end_) return nullptr;
  pos_ = t + tree_size(*t);
  return t->is_open(Delimiter::None) ? see_through(t) : t;
}

void ParseStream::skip_puncts(std::size_t n) {
  // Past the end next_seen returns null and does not move, so too large an `n` does no more than
  // reach the end.
  for (std::size_t i = 0; i < n; ++i) next_seen();
}

// On failure the position is unchanged, so the caller may try something else; parse_word and
// parse_any_ident keep to this as well.
Expected<const Token*> ParseStream::parse_punct(char c) {
  if (peek_punct(c)) return next_seen();
  return expected(cat({"`", Str(&c, 1), "`"}));
}

Expected<const Token*> ParseStream::parse_word(Str w) {
  if (peek_word(w)) return next_seen();
  return expected(cat({"`", w, "`"}));
}

Expected<const Token*> ParseStream::parse_any_ident() {
  if (peek_any_ident()) return next_seen();
  return expected("identifier");
}

// Returns the name, not the quote. A grouped lifetime is one tree and takes one step; a plain one
// takes two, the quote first.
Expected<const Token*> ParseStream::parse_lifetime() {
  if (!peek_lifetime()) return expected("lifetime");
  if (const Token* ident = grouped_lifetime(peek())) {
    next_tree();
    return ident;
  }
  next_seen();
  return next_seen();
}

Expected<ParseStream::Index> ParseStream::parse_index() {
  if (!peek_lit_kind(LitKind::Int)) return expected("integer literal");
  const Token* t = next_seen();
  // lit_int_value ignores a suffix and would read `1u8` as 1, so the suffix has to be refused
  // before.
  if (!lit_suffix(text(t)).empty()) return error_at(t->span, msg(Msg::ExpectedUnsuffixedInteger));
  auto v = lit_int_value(text(t));
  // Two limits meet here: a number beyond 64 bits gives no value at all, while 4294967296 gives
  // one that is just above UINT32_MAX.
  if (!v || *v > UINT32_MAX) return error_at(t->span, msg(Msg::NumberTooLarge));
  return Index{static_cast<std::uint32_t>(*v), t->span};
}

Expected<ParseStream> ParseStream::parse_group(Optional<Delimiter> d, const Token** group) {
  const Token* t = peek_seen(0);
  // Without `d` any visible delimiter will do, but not an invisible group.
  bool ok = t && t->is_open() && (d ? t->delim() == *d : t->delim() != Delimiter::None);
  if (!ok) {
    // Indexed by the value of the delimiter, so the names must stay in the order of the enum.
    static constexpr const char* kNames[] = {"parentheses", "curly braces", "square brackets", "invisible group"};
    return expected(d ? kNames[static_cast<std::uint8_t>(*d) & 3] : "delimiter");
  }
  // Tested before the stream moves, so a group nested too deeply is not consumed.
  if (depth_ + 1 > kMaxDepth) return error_at(t->span, msg(Msg::NestedTooDeeply));
  next_seen();
  if (group) *group = t;
  return nested(t + 1, t + t->skip(), close_span(t));
}

// The variant of parse_group that builds no error: null stands for a missing group, another
// delimiter or too much depth, and nothing is consumed then. Callers get the message by calling
// parse_group with the same delimiter.
const Token* ParseStream::enter_group(Delimiter d) {
  const Token* t = peek_seen(0);
  if (!t || !t->is_open(d) || depth_ + 1 > kMaxDepth) return nullptr;
  next_seen();
  return t;
}

Span ParseStream::span() const {
  // At the end there is no token to point at, so the stream's end span is used.
  const Token* t = peek_seen(0);
  return t ? t->span : end_span_;
}

Error ParseStream::expected(Str what) const {
  if (empty()) return error_at(end_span_, cat({"unexpected end of input, expected ", what}));
  return error_at(span(), cat({"expected ", what}));
}

Error ParseStream::error(Str message) const { return error_at(span(), message); }

bool Lookahead::peek_lit_str() {
  if (s_.peek_lit_kind(LitKind::Str)) return true;
  // Only a failed peek is noted. The caller tries its alternatives at one position and calls
  // error() after the last, which then lists them all.
  ask("string literal", false);
  return false;
}

bool Lookahead::peek_word(Str w) {
  if (s_.peek_word(w)) return true;
  ask(w, true);
  return false;
}

Error Lookahead::error() const {
  auto name = [&](std::size_t i) { return asked_[i].word ? cat({"`", asked_[i].name, "`"}) : String(asked_[i].name); };
  String list;
  // Two names give "expected `a` or `b`", three give "expected one of: `a`, `b`, `c`". Words are
  // put in backticks, descriptions such as "string literal" are not.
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

}  // namespace varrow
