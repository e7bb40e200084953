#include "quote.hpp"

#include "lexer.hpp"
#include "syntax.hpp"

namespace varrow {

namespace {
// Marks a hole inside a compiled template: an identifier token with this
// punctuation character, which no lexed identifier carries.
constexpr char kHoleMark = '#';
// Templates are short Rust snippets; their groups nest only a few deep.
constexpr std::size_t kMaxTemplateDepth = 16;
}  // namespace

Template::Template(Str text) {
  Lexed lexed = lex(text, kMaxTemplateDepth);
  VARROW_CHECK(!lexed.error);
  const Vec<Token>& in = lexed.tokens.toks;
  // Rebuild the stream without the lexer's span ids, turning `#name` into a
  // single marked identifier.
  Vec<std::size_t> open;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    switch (t.kind) {
      case Kind::Open:
        open.push_back(toks_.open(t.delim));
        break;
      case Kind::Close:
        toks_.close(open.back());
        open.pop_back();
        break;
      case Kind::Punct:
        if (t.ch == '#' && i + 1 < in.size() && in[i + 1].is_ident()) {
          // Punctuation before a hole is not joined to what the hole holds.
          if (!toks_.toks.empty() && toks_.toks.back().kind == Kind::Punct) toks_.toks.back().spacing = Spacing::Alone;
          toks_.ident(in[i + 1].text);
          toks_.toks.back().ch = kHoleMark;
          ++i;
        } else {
          toks_.punct(t.ch, t.spacing);
        }
        break;
      case Kind::Ident:
        toks_.ident(t.text);
        break;
      case Kind::Literal:
        toks_.literal(t.text);
        break;
    }
  }
}

void Template::emit(TokenStream& out, std::initializer_list<Hole> holes, Span span) const {
  std::size_t extra = toks_.size();
  for (const Hole& h : holes) extra += h.tokens.size();
  std::size_t need = out.toks.size() + extra;
  if (need > out.toks.capacity()) out.toks.reserve(need > 2 * out.toks.capacity() ? need : 2 * out.toks.capacity());
  std::size_t open[kMaxTemplateDepth + 1];
  std::size_t depth = 0;
  for (const Token& t : toks_.toks) {
    switch (t.kind) {
      case Kind::Open:
        open[depth++] = out.open(t.delim, span);
        break;
      case Kind::Close:
        out.close(open[--depth]);
        break;
      case Kind::Ident:
        if (t.ch == kHoleMark) {
          for (const Hole& h : holes)
            if (h.name == t.text) {
              if (h.write) h.write(h.fn, out);
              else out.append(h.tokens);
              break;
            }
        } else {
          out.ident(t.text, span);
        }
        break;
      case Kind::Punct:
        out.punct(t.ch, t.spacing, span);
        break;
      case Kind::Literal:
        out.literal(t.text, span);
        break;
    }
  }
}

}  // namespace varrow
