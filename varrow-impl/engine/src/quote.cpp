#include "quote.hpp"

#include "lexer.hpp"

namespace varrow {

namespace {
// Marks a hole inside a compiled template: an identifier token with this
// punctuation character, which no lexed identifier carries.
constexpr char kHoleMark = '#';
// Templates are short Rust snippets; their groups nest only a few deep.
constexpr std::uint32_t kMaxTemplateDepth = 16;
}  // namespace

Template::Template(Str text) {
  TextPool pool(text.size());
  Lexed lexed = lex(pool, text, kMaxTemplateDepth);
  VARROW_CHECK(!lexed.error);
  const Vec<Token>& in = lexed.tokens.toks;
  toks_.reserve(in.size());
  // Copy the tokens without the lexer's span ids, with their text in text_,
  // turning `#name` into a single marked identifier.
  auto push_text = [&](const Token& t) {
    const Str s = pool.text(t);
    Token& c = toks_.emplace_back();
    c.kind = t.kind;
    c.w0 = static_cast<std::uint32_t>(text_.size());
    c.w1 = static_cast<std::uint32_t>(s.size());
    text_.append(s);
    return &c;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    switch (t.kind) {
      case Kind::Open:
      case Kind::Close: {
        Token& c = toks_.emplace_back();
        c.kind = t.kind;
        c.ch = t.ch;
        break;
      }
      case Kind::Punct:
        if (t.ch == '#' && i + 1 < in.size() && in[i + 1].is_ident()) {
          // Punctuation before a hole is not joined to what the hole holds.
          if (!toks_.empty() && toks_.back().kind == Kind::Punct) toks_.back().flags = 0;
          push_text(in[i + 1])->ch = kHoleMark;
          ++i;
        } else {
          Token& c = toks_.emplace_back();
          c.kind = Kind::Punct;
          c.ch = t.ch;
          c.flags = t.flags & Token::kJoint;
        }
        break;
      case Kind::Ident:
      case Kind::Literal:
        push_text(t);
        break;
    }
  }
  // The groups' distances, and which groups hold a hole.
  Vec<std::uint8_t> dynamic;
  dynamic.resize(toks_.size(), 0);
  std::size_t open[kMaxTemplateDepth + 1];
  std::size_t depth = 0;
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
  // The pieces, at most one per token.
  pieces_ = static_cast<Piece*>(std::malloc(sizeof(Piece) * (toks_.size() ? toks_.size() : 1)));
  if (!pieces_) throw std::bad_alloc();
  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Token& t = toks_[i];
    const auto at = static_cast<std::uint32_t>(i);
    if (t.kind == Kind::Ident && t.ch == kHoleMark) {
      pieces_[piece_count_++] = Piece{Piece::Kind::Hole, t.w0, t.w0 + t.w1};
    } else if (dynamic[i]) {
      pieces_[piece_count_++] = Piece{t.kind == Kind::Open ? Piece::Kind::Open : Piece::Kind::Close, at, at + 1};
    } else {
      if (piece_count_ == 0 || pieces_[piece_count_ - 1].kind != Piece::Kind::Tokens) {
        const auto t_at = static_cast<std::uint32_t>(texts_.size());
        pieces_[piece_count_++] = Piece{Piece::Kind::Tokens, at, at, t_at, t_at};
      }
      Piece& piece = pieces_[piece_count_ - 1];
      piece.end = at + 1;
      if (t.kind == Kind::Ident || t.kind == Kind::Literal) {
        texts_.push_back(at);
        piece.texts_end = static_cast<std::uint32_t>(texts_.size());
      }
    }
  }
}

void Template::emit(TokenStream& out, std::initializer_list<Hole> holes, Span span) const {
  VARROW_CHECK(out.pool != nullptr);
  // A template whose only words are its holes' names puts no text in the pool.
  const std::uint32_t base = texts_.empty() ? 0 : out.pool->add_once(this, text_);
  const std::uint8_t tag = out.pool->tag();
  std::size_t extra = toks_.size();
  for (const Hole& h : holes) extra += h.tokens.size();
  Vec<Token>& o = out.toks;
  const std::size_t need = o.size() + extra;
  if (need > o.capacity()) o.reserve(need > 2 * o.capacity() ? need : 2 * o.capacity());
  // The Opens of the groups with holes, in the output.
  std::size_t open[kMaxTemplateDepth + 1];
  std::size_t depth = 0;
  for (const Piece* p = pieces_, *end = pieces_ + piece_count_; p != end; ++p) {
    const Piece& piece = *p;
    switch (piece.kind) {
      case Piece::Kind::Tokens: {
        // Copied as they are; then each gets the span, and the text its
        // place in the pool.
        const std::size_t from = o.size();
        o.append(toks_.begin() + piece.begin, toks_.begin() + piece.end);
        Token* const copied = o.begin() + from;  // toks_[piece.begin + k] is copied[k]
        for (std::uint32_t k = piece.texts_begin; k < piece.texts_end; ++k) {
          Token& t = copied[texts_[k] - piece.begin];
          t.pool = tag;
          t.w0 += base;
        }
        // The compiled tokens carry the call site already.
        if (span.id != 0) {
          for (Token* t = copied; t != o.end(); ++t) {
            t->span = span;
            if (t->kind == Kind::Open || t->kind == Kind::Close) t->w1 = span.id;  // the delimiter's own span
          }
        }
        break;
      }
      case Piece::Kind::Hole: {
        const Str name(text_.data() + piece.begin, piece.end - piece.begin);
        for (const Hole& h : holes)
          if (h.name == name) {
            VARROW_CHECK(h.pool == nullptr || h.pool == out.pool);
            if (h.write) h.write(h.fn, out);
            else out.append(h.tokens);
            break;
          }
        break;
      }
      case Piece::Kind::Open: {
        // As TokenStream::open and close do.
        Token c = toks_[piece.begin];
        c.flags = Token::kUnclosed;
        c.span = span;
        c.w0 = span.id;  // the close delimiter's, until the Close
        c.w1 = span.id;
        open[depth++] = o.size();
        o.push_back(c);
        break;
      }
      case Piece::Kind::Close: {
        const std::size_t at = open[--depth];
        const auto skip = static_cast<std::uint32_t>(o.size() - at);
        o[at].w0 = skip;
        o[at].flags &= static_cast<std::uint8_t>(~Token::kUnclosed);
        Token c = toks_[piece.begin];
        c.span = span;
        c.w0 = skip;
        c.w1 = span.id;
        o.push_back(c);
        break;
      }
    }
  }
}

}  // namespace varrow
