// The readable printer, which runs outside the compiler only (the
// command-line expander, the tests, the fuzzers): the derive never prints
// readable text, so a user's build does not compile it.
#include "pretty.hpp"

// The printer walks the flat stream in one loop; groups are tracked with an
// explicit stack, so nesting depth costs no call depth.

namespace varrow {
namespace {

bool invisible(const Token& t) {
  return (t.kind == Kind::Open || t.kind == Kind::Close) && t.delim() == Delimiter::None;
}

Str text_of(const TextPool* pool, const Token& t) {
  VARROW_CHECK(pool != nullptr);
  return pool->text(t);
}

void append_leaf(String& out, const TextPool* pool, const Token& t) {
  if (t.kind == Kind::Punct)
    out += t.ch;
  else
    out += text_of(pool, t);
}

}  // namespace

// The readable printer decides the separator before each token from the
// previous token and, in a few places, the next one. Two kinds of rule apply,
// in this order:
//  - rules that keep the tokens: nothing may follow a joint punctuation
//    character; an alone one is kept apart from a following one; two words
//    (identifiers, literals) are kept apart, and so are an identifier and a
//    following `'` or `#` (`b'x`, `r#x` would lex as one token); an integer
//    literal is kept apart from a `.` unless `..` or an identifier follows;
//  - layout rules that only affect looks: line breaks, and where to glue.
namespace {

constexpr Str kKeywords[] = {
    "as",    "async",  "await", "box",    "break",  "const",  "continue", "dyn",   "else",
    "enum",  "extern", "for",   "if",     "impl",   "in",     "let",      "loop",  "match",
    "mod",   "move",   "mut",   "pub",    "ref",    "return", "static",   "struct", "trait",
    "type",  "unsafe", "use",   "where",  "while",  "yield",  "fn",       "macro", "union"};

bool is_keyword_token(const TextPool* pool, const Token& t) {
  if (t.kind != Kind::Ident) return false;
  const Str text = text_of(pool, t);
  for (Str k : kKeywords)
    if (text == k) return true;
  return false;
}

// Characters that, after an operator or an opening delimiter, apply to what
// follows them: `&x`, `*p`, `!b`, `-1`, `?Sized`.
constexpr bool is_prefix_char(char c) {
  return c == '&' || c == '*' || c == '!' || c == '-' || c == '?';
}

// Deeper blocks are not indented further, which keeps the output linear in
// the input however deep the nesting.
constexpr std::size_t kMaxIndent = 32;

enum class Sep : std::uint8_t { Glue, Space, Newline, BlankLine };

struct Frame {
  Delimiter delim = Delimiter::None;
  bool block = false;       // a brace group laid out over several lines
  bool inline_brace = false;
  bool attr = false;        // the `[...]` of an attribute that starts a line
  bool break_after_semi = false;
  bool break_after_comma = false;
  std::uint32_t angles = 0;  // `<` taken as generic arguments, not yet closed
};

// A brace group stays on one line when it is short and holds no statements,
// braces or attributes: `{ a: u8 }`, `{ Some(x) }`. Only short groups are
// scanned, which keeps the printer linear.
bool brace_is_inline(const Token* open, const Token* end) {
  constexpr std::uint32_t kMaxTokens = 40;
  constexpr std::size_t kMaxWidth = 60;
  const std::uint32_t inner = open->skip() > 0 ? open->skip() - 1 : 0;
  if (inner > kMaxTokens) return false;
  std::size_t width = 0;
  int depth = 0;
  for (const Token* p = open + 1; p != open + 1 + inner && p != end; ++p) {
    if (p->is_open(Delimiter::Brace) || p->is_punct('#')) return false;
    if (p->is_punct(';') && depth == 0) return false;
    if (p->kind == Kind::Open) ++depth;
    if (p->kind == Kind::Close) --depth;
    width += p->has_text() ? p->text_size() : 1;
  }
  return width <= kMaxWidth;
}

class Pretty {
 public:
  Pretty(const TextPool* pool, TokenRange r) : pool_(pool), b_(r.begin), e_(r.end) {
    Frame root;
    root.break_after_semi = true;
    frames_.push_back(root);
    out_.reserve(r.size() * 5);
  }

  String run();

 private:
  [[nodiscard]] const Token* next_visible(const Token* p) const {
    for (++p; p != e_ && invisible(*p); ++p) {
    }
    return p == e_ ? nullptr : p;
  }
  [[nodiscard]] Sep decide(const Token& t, const Token* next) const;
  [[nodiscard]] bool is_keyword(const Token& t) const { return is_keyword_token(pool_, t); }
  [[nodiscard]] bool is_word(const Token& t, Str w) const { return t.is_ident() && text_of(pool_, t) == w; }
  void emit(const Token& t, Sep sep);

  const TextPool* pool_;
  const Token* b_;
  const Token* e_;
  String out_;
  Vec<Frame> frames_;
  std::size_t indent_ = 0;

  // The previous visible token and what it left behind.
  const Token* prev_ = nullptr;
  bool break_after_ = false;     // it asks for a line break (`;`, `{`, ...)
  bool block_close_ = false;     // it closed a block
  bool inline_close_ = false;    // it closed a brace group kept on one line
  bool root_block_close_ = false;
  bool prefix_ = false;          // it is a prefix operator such as `&x`
  bool path_sep_ = false;        // it is the second `:` of `::`
  bool generic_close_ = false;   // it is a `>` closing generic arguments
  bool angle_open_ = false;      // it is a `<` opening generic arguments
  bool macro_bang_ = false;      // it is the `!` of a macro call
  bool range_eq_ = false;        // it is the `=` of `..=`
  bool lifetime_name_ = false;   // it is the name of a lifetime
  bool at_line_start_ = true;
  int attr_stage_ = 0;           // 1 after a line-starting `#`, 2 after `#!`
};

Sep Pretty::decide(const Token& t, const Token* next) const {
  if (!prev_) return Sep::Glue;
  const Token& p = *prev_;
  const bool p_punct = p.kind == Kind::Punct;
  const bool p_word = p.kind == Kind::Ident || p.kind == Kind::Literal;
  const bool t_punct = t.kind == Kind::Punct;
  const bool t_word = t.kind == Kind::Ident || t.kind == Kind::Literal;
  const Frame& top = frames_.back();

  // Nothing may follow a joint punctuation character. Line breaks come next:
  // any whitespace keeps tokens apart, so they never undo the token-keeping
  // rules after them.
  if (p_punct && p.joint()) return Sep::Glue;
  if (t.kind == Kind::Close && top.block) return Sep::Newline;
  if (break_after_) return Sep::Newline;
  if (block_close_) {
    if (t.kind == Kind::Close) return Sep::Glue;
    if (t.is_punct(',') || t.is_punct(';') || t.is_punct('.') || t.is_punct('?')) return Sep::Glue;
    if (is_word(t, "else")) return Sep::Space;
    return root_block_close_ ? Sep::BlankLine : Sep::Newline;
  }
  // `A => {} B => ...`: what follows a short brace group in a block starts a
  // line of its own.
  if (inline_close_ && top.break_after_semi && t_word && !is_word(t, "else")) return Sep::Newline;
  if (p_punct && t_punct && t.ch != '\'') return Sep::Space;
  if (p_word && t_word) return Sep::Space;
  if (p.kind == Kind::Ident && (t.is_punct('\'') || t.is_punct('#'))) return Sep::Space;
  if (p.kind == Kind::Literal && t.is_punct('.') && p.text_size() != 0) {
    const Str text = text_of(pool_, p);
    const char first = text[0];
    const char last = text.back();
    const bool number = first >= '0' && first <= '9';
    // The lexer takes `1.` as a float unless `..` or an identifier follows.
    const bool keeps_integer = last != '.' && next &&
                               (t.joint() ? next->is_punct('.') : next->kind == Kind::Ident);
    if (number && !keeps_integer) return Sep::Space;
  }

  // Layout rules.
  if (p.kind == Kind::Open) {
    if (t.kind == Kind::Close) return Sep::Glue;
    return top.inline_brace ? Sep::Space : Sep::Glue;
  }
  if (t.kind == Kind::Close) return top.inline_brace ? Sep::Space : Sep::Glue;
  if (t.is_punct(',') || t.is_punct(';') || t.is_punct('.') || t.is_punct('?')) return Sep::Glue;
  if (p.is_punct('.')) return Sep::Glue;
  if (t.is_punct(':')) {
    const bool path = t.joint() && next && next->is_punct(':');
    if (path && is_keyword(p)) return Sep::Space;
    if (p_word || p.kind == Kind::Close || generic_close_) return Sep::Glue;
    return Sep::Space;
  }
  if (path_sep_ || prefix_ || angle_open_ || range_eq_) return Sep::Glue;
  if (macro_bang_ && t.kind == Kind::Open) return Sep::Glue;
  if (t.is_punct('!') && p.kind == Kind::Ident && !is_keyword(p) && !lifetime_name_)
    return Sep::Glue;
  if (t.is_open(Delimiter::Bracket) && (p.is_punct('#') || (attr_stage_ == 2 && p.is_punct('!'))))
    return Sep::Glue;
  if (t.is_open(Delimiter::Parenthesis) || t.is_open(Delimiter::Bracket)) {
    if (p.kind == Kind::Ident && (!is_keyword(p) || is_word(p, "fn"))) return Sep::Glue;
    if (p.kind == Kind::Close || generic_close_) return Sep::Glue;
  }
  const bool compares = t.joint() && next && next->is_punct('=');  // `<=`, `>=`
  if (t.is_punct('<') && !compares && p.kind == Kind::Ident &&
      (!is_keyword(p) || is_word(p, "impl") || is_word(p, "for") || is_word(p, "fn")))
    return Sep::Glue;
  if (t.is_punct('>') && !compares && top.angles > 0) return Sep::Glue;
  return Sep::Space;
}

void Pretty::emit(const Token& t, Sep sep) {
  switch (sep) {
    case Sep::Glue: break;
    case Sep::Space: out_ += ' '; break;
    case Sep::BlankLine: out_ += '\n'; [[fallthrough]];
    case Sep::Newline:
      out_ += '\n';
      out_.append((indent_ < kMaxIndent ? indent_ : kMaxIndent) * 4, ' ');
      break;
  }
  const bool line_start = out_.empty() || sep == Sep::Newline || sep == Sep::BlankLine;
  if (t.kind == Kind::Open)
    out_ += open_char(t.delim());
  else if (t.kind == Kind::Close)
    out_ += close_char(t.delim());
  else
    append_leaf(out_, pool_, t);
  at_line_start_ = line_start;
}

String Pretty::run() {
  for (const Token* cur = b_; cur != e_; ++cur) {
    const Token& t = *cur;
    if (invisible(t)) continue;
    const Token* next = next_visible(cur);

    // A block's closing brace goes one level out before it is placed.
    const bool closes_frame = t.kind == Kind::Close && frames_.size() > 1;
    if (closes_frame && frames_.back().block && indent_ > 0) --indent_;

    emit(t, decide(t, next));

    // What this token leaves for the next one.
    const Token* before = prev_;
    const bool before_joint = before && before->kind == Kind::Punct && before->joint();
    Frame& top = frames_.back();
    bool break_after = false, block_close = false, root_block_close = false;
    bool inline_close = false;
    bool prefix = false, path_sep = false, generic_close = false, angle_open = false;
    bool macro_bang = false;
    const bool range_eq = t.is_punct('=') && !t.joint() && before_joint && before->is_punct('.');
    const bool lifetime_name = t.kind == Kind::Ident && before && before->is_punct('\'');
    int attr_stage = 0;

    switch (t.kind) {
      case Kind::Open: {
        Frame f;
        f.delim = t.delim();
        if (t.delim() == Delimiter::Brace) {
          f.inline_brace = brace_is_inline(cur, e_);
          f.block = !f.inline_brace;
          f.break_after_semi = f.break_after_comma = f.block;
          if (f.block) {
            ++indent_;
            break_after = true;
          }
        }
        f.attr = t.delim() == Delimiter::Bracket && attr_stage_ != 0;
        frames_.push_back(f);
        break;
      }
      case Kind::Close:
        if (closes_frame) {
          const Frame f = frames_.back();
          frames_.pop_back();
          // A brace group at the top level ends an item, short or not.
          const bool root_brace = f.delim == Delimiter::Brace && frames_.size() == 1;
          break_after = f.attr;
          block_close = f.block || root_brace;
          root_block_close = root_brace;
          inline_close = f.inline_brace && !root_brace;
        }
        break;
      case Kind::Punct:
        if (t.ch == ';' && !t.joint()) break_after = top.break_after_semi;
        if (t.ch == ',' && !t.joint()) break_after = top.break_after_comma;
        if (t.ch == ':' && before_joint && before->is_punct(':')) path_sep = !t.joint();
        if (is_prefix_char(t.ch)) {
          if (before_joint && is_prefix_char(before->ch))
            prefix = prefix_;  // the second `&` of `&&` is what the first was
          else
            prefix = !before || before->kind == Kind::Open || before->kind == Kind::Punct ||
                     is_keyword(*before) || lifetime_name_;
        }
        if (t.ch == '!' && before && before->kind == Kind::Ident && !is_keyword(*before) &&
            !lifetime_name_)
          macro_bang = true;
        // A `<` opens generic arguments unless it compares: after a literal
        // or a group, or as `<=`. A `>` closes them unless it is part of
        // `->`, `=>` or `>=`.
        if (t.ch == '<' && !(before && (before->kind == Kind::Literal || before->kind == Kind::Close)) &&
            !(t.joint() && next && next->is_punct('='))) {
          ++top.angles;
          angle_open = !t.joint();
        }
        if (t.ch == '>' && top.angles > 0 &&
            !(before_joint && (before->ch == '-' || before->ch == '=')) &&
            !(t.joint() && next && next->is_punct('='))) {
          --top.angles;
          generic_close = !t.joint();
        }
        if (t.ch == '#' && at_line_start_ && next &&
            (next->is_open(Delimiter::Bracket) || next->is_punct('!')))
          attr_stage = 1;
        if (t.ch == '!' && attr_stage_ == 1 && next && next->is_open(Delimiter::Bracket))
          attr_stage = 2;
        break;
      case Kind::Ident:
      case Kind::Literal:
      case Kind::Text:  // never in a decoded answer
        break;
    }

    prev_ = cur;
    break_after_ = break_after;
    block_close_ = block_close;
    inline_close_ = inline_close;
    root_block_close_ = root_block_close;
    prefix_ = prefix;
    path_sep_ = path_sep;
    generic_close_ = generic_close;
    angle_open_ = angle_open;
    macro_bang_ = macro_bang;
    range_eq_ = range_eq;
    lifetime_name_ = lifetime_name;
    attr_stage_ = attr_stage;
  }
  return move(out_);
}

}  // namespace

String print_pretty(const TextPool* pool, TokenRange r) { return Pretty(pool, r).run(); }

}  // namespace varrow
