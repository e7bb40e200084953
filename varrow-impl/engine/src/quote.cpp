#include "quote.hpp"

#include "printer.hpp"

namespace varrow {

namespace {
// Marks a hole inside a compiled template: an identifier token with this
// punctuation character, which no lexed identifier carries.
constexpr char kHoleMark = '#';

constexpr bool template_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool template_word_char(char c) { return template_word_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

// A template is the engine's own Rust text: words, lifetimes, punctuation,
// groups and plain string literals, never a comment. It is read here as
// Rust's lexer reads those (a punctuation character is joint exactly when
// another follows at once), so the engine needs no lexer of its own inside
// the compiler; `#name` becomes one marked identifier.
Template::Template(Str text) {
  char opened[Template::kMaxDepth];  // the Delimiter of each open group
  std::uint32_t depth = 0;
  auto word_end = [&](std::size_t i) {
    while (i < text.size() && template_word_char(text[i])) ++i;
    return i;
  };
  auto push_text = [&](Kind kind, std::size_t begin, std::size_t end) -> Token& {
    Token& c = toks_.emplace_back();
    c.kind = kind;
    c.w0 = static_cast<std::uint32_t>(text_.size());
    c.w1 = static_cast<std::uint32_t>(end - begin);
    text_.append(text.substr(begin, end - begin));
    return c;
  };
  auto push_punct = [&](char ch, bool joint) {
    Token& c = toks_.emplace_back();
    c.kind = Kind::Punct;
    c.ch = ch;
    c.flags = joint ? Token::kJoint : 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++i;
    } else if (template_word_start(c)) {
      const std::size_t end = word_end(i);
      push_text(Kind::Ident, i, end);
      i = end;
    } else if (c == '"') {
      // A plain string literal, as written.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      VARROW_CHECK(end < text.size());
      push_text(Kind::Literal, i, end + 1);
      i = end + 1;
    } else if (c == '#' && template_word_start(next)) {
      // Punctuation before a hole is not joined to what the hole holds.
      if (!toks_.empty() && toks_.back().kind == Kind::Punct) toks_.back().flags = 0;
      const std::size_t end = word_end(i + 1);
      push_text(Kind::Ident, i + 1, end).ch = kHoleMark;
      i = end;
    } else if (c == '\'' && template_word_start(next)) {
      push_punct('\'', true);
      const std::size_t end = word_end(i + 1);
      push_text(Kind::Ident, i + 1, end);
      i = end;
    } else if (c == '(' || c == '[' || c == '{') {
      VARROW_CHECK(depth < Template::kMaxDepth);
      Token& t = toks_.emplace_back();
      t.kind = Kind::Open;
      t.ch = static_cast<char>(c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace);
      opened[depth++] = t.ch;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      Token& t = toks_.emplace_back();
      t.kind = Kind::Close;
      t.ch = static_cast<char>(c == ')' ? Delimiter::Parenthesis : c == ']' ? Delimiter::Bracket : Delimiter::Brace);
      VARROW_CHECK(depth > 0 && opened[depth - 1] == t.ch);
      --depth;
      ++i;
    } else {
      VARROW_CHECK(is_punct_char(c) && !(c == '/' && (next == '/' || next == '*')));
      push_punct(c, is_punct_char(next));
      ++i;
    }
  }
  VARROW_CHECK(depth == 0);
  // The groups' distances, and which groups hold a hole.
  Vec<std::uint8_t> dynamic;
  dynamic.resize(toks_.size(), 0);
  std::size_t open[Template::kMaxDepth + 1];
  for (std::size_t i = 0; i < toks_.size(); ++i) {
    Token& t = toks_[i];
    if (t.kind == Kind::Open) {
      open[depth++] = i;
    } else if (t.kind == Kind::Close) {
      const std::size_t at = open[--depth];
      t.w0 = toks_[at].w0 = static_cast<std::uint32_t>(i - at);
      dynamic[i] = dynamic[at];
    } else if (t.ch == kHoleMark && t.kind == Kind::Ident) {
      // Every group around a hole changes size with it.
      for (std::size_t k = 0; k < depth; ++k) dynamic[open[k]] = 1;
    }
  }
  // The pieces: at most one per token, the one after the last, and an
  // empty End.
  pieces_ = static_cast<Piece*>(std::malloc(sizeof(Piece) * (toks_.size() + 2)));
  if (!pieces_) throw std::bad_alloc();
  auto start_piece = [&](std::size_t at) {
    const auto t_at = static_cast<std::uint32_t>(texts_.size());
    pieces_[piece_count_] = Piece{Piece::Then::End, 0, static_cast<std::uint32_t>(at),
                                  static_cast<std::uint32_t>(at), t_at, t_at};
  };
  auto end_piece = [&](Piece::Then then) -> Piece& {
    Piece& piece = pieces_[piece_count_++];
    piece.then = then;
    return piece;
  };
  start_piece(0);
  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Token& t = toks_[i];
    if (t.kind == Kind::Ident && t.ch == kHoleMark) {
      Piece& piece = end_piece(Piece::Then::Hole);
      piece.name_begin = t.w0;
      piece.name_end = t.w0 + t.w1;
      start_piece(i + 1);
    } else if (dynamic[i]) {
      end_piece(t.kind == Kind::Open ? Piece::Then::Open : Piece::Then::Close).delim = t.ch;
      start_piece(i + 1);
    } else {
      Piece& piece = pieces_[piece_count_];
      piece.end = static_cast<std::uint32_t>(i + 1);
      if (t.kind == Kind::Ident || t.kind == Kind::Literal) {
        texts_.push_back(static_cast<std::uint32_t>(i));
        piece.texts_end = static_cast<std::uint32_t>(texts_.size());
      }
    }
  }
  const bool tail = pieces_[piece_count_].end != pieces_[piece_count_].begin;
  end_piece(Piece::Then::End);
  if (tail) {
    start_piece(toks_.size());
    end_piece(Piece::Then::End);
  }
  print_pieces();
}

// The fixed pieces long enough to go as text are printed here, once. The
// template's text is read through a pool of its own, whose tag its
// identifiers and literals carry while they print.
void Template::print_pieces() {
  auto printed = [](const Piece& p) { return p.end - p.begin >= kMinPrinted; };
  std::size_t bound = 0, runs = 0;
  for (std::uint32_t i = 0; i < piece_count_; ++i) {
    const Piece& p = pieces_[i];
    if (printed(p)) {
      bound += print_bound(TokenRange{toks_.begin() + p.begin, toks_.begin() + p.end});
      ++runs;
    } else if (p.texts_end > p.texts_begin) {
      text_outside_runs_ = true;
    }
  }
  if (runs == 0) return;
  runs_ = static_cast<PrintedRun*>(std::malloc(sizeof(PrintedRun) * runs));
  if (!runs_) throw std::bad_alloc();
  runs = 0;
  TextPool pool;
  const std::uint32_t base = pool.borrow(text_);
  VARROW_CHECK(base == 0);  // the tokens' offsets are the pool's
  for (const std::uint32_t k : texts_) toks_[k].pool = pool.tag();
  // Room for every piece at once, so that the text stays where it is.
  printed_.reserve(bound);
  for (std::uint32_t i = 0; i < piece_count_; ++i) {
    Piece& p = pieces_[i];
    if (!printed(p)) continue;
    const TokenRange r{toks_.begin() + p.begin, toks_.begin() + p.end};
    char* const at = printed_.room(print_bound(r));
    char* const end = print_to(at, &pool, r);
    printed_.commit(static_cast<std::size_t>(end - at));
    const Token& last = r.end[-1];
    p.run = static_cast<std::uint32_t>(runs);
    runs_[runs++] = PrintedRun{at, static_cast<std::uint32_t>(end - at), last.kind == Kind::Punct && last.joint()};
  }
  for (const std::uint32_t k : texts_) toks_[k].pool = 0;
}

void Template::emit(TokenStream& out, std::initializer_list<Hole> holes, Span span) const {
  TemplateWriter w(*this, out, span);
  Str name;
  while (w.next(&name)) {
    for (const Hole& h : holes)
      if (h.name == name) {
        VARROW_CHECK(h.pool == nullptr || h.pool == out.pool);
        out.append(h.tokens);
        break;
      }
  }
}

TemplateWriter::TemplateWriter(const Template& t, TokenStream& out, Span span) : t_(t), out_(out), span_(span) {
  VARROW_CHECK(out.pool != nullptr);
  // A template whose only words are its holes' names, or that writes all
  // of them as printed text, puts no text in the pool.
  printed_ = out.printed_runs && span.id == 0;
  const bool text = !t.texts_.empty() && (!printed_ || t.text_outside_runs_);
  base_ = text ? out.pool->add_once(&t, t.text_) : 0;
  tag_ = out.pool->tag();
  Vec<Token>& o = out.toks;
  const std::size_t need = o.size() + t.toks_.size();
  if (need > o.capacity()) o.reserve(need > 2 * o.capacity() ? need : 2 * o.capacity());
}

void TemplateWriter::to(Str name) {
  Str hole;
  const bool found = next(&hole);
  VARROW_CHECK(found && hole == name);
}

void TemplateWriter::end() {
  Str hole;
  VARROW_CHECK(!next(&hole));
}

inline bool TemplateWriter::next(Str* hole) {
  using Piece = Template::Piece;
  Vec<Token>& o = out_.toks;
  const Span span = span_;
  for (;;) {
    const Piece& piece = t_.pieces_[piece_];
    if (printed_ && piece.run != Template::kNoRun) {
      o.push_back(Token::printed(&t_.runs_[piece.run]));
    } else if (piece.end != piece.begin) {
      // Copied as they are; then each gets the span, and the text its
      // place in the pool.
      const std::uint32_t n = piece.end - piece.begin;
      Token* const copied = o.extend(n);  // toks_[piece.begin + k] is copied[k]
      std::memcpy(static_cast<void*>(copied), t_.toks_.begin() + piece.begin, n * sizeof(Token));
      for (std::uint32_t k = piece.texts_begin; k < piece.texts_end; ++k) {
        Token& t = copied[t_.texts_[k] - piece.begin];
        t.pool = tag_;
        t.w0 += base_;
      }
      // The compiled tokens carry the call site already.
      if (span.id != 0) {
        for (Token* t = copied; t != copied + n; ++t) {
          t->span = span;
          if (t->kind == Kind::Open || t->kind == Kind::Close) t->w1 = span.id;  // the delimiter's own span
        }
      }
    }
    switch (piece.then) {
      case Piece::Then::Hole:
        ++piece_;
        *hole = Str(t_.text_.data() + piece.name_begin, piece.name_end - piece.name_begin);
        return true;
      case Piece::Then::Open:
        ++piece_;
        open_[depth_++] = out_.open(static_cast<Delimiter>(piece.delim), span);
        break;
      case Piece::Then::Close:
        ++piece_;
        out_.close(open_[--depth_]);
        break;
      case Piece::Then::End:
        // The last piece is empty: a writer that asks again writes nothing.
        piece_ = t_.piece_count_ - 1;
        return false;
    }
  }
}

}  // namespace varrow
