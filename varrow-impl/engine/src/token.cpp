#include "token.hpp"

namespace varrow {

Span range_first_span(TokenRange r) { return r.empty() ? kCallSite : r.begin->span; }

Span range_last_span(TokenRange r) {
  if (r.empty()) return kCallSite;
  // The last token of a balanced run is either a leaf or a group's Close,
  // which carries the whole group's span.
  return (r.end - 1)->span;
}

void TokenStream::ident(Str text, Span span) {
  Token& t = toks.emplace_back();
  t.kind = Kind::Ident;
  t.text = text;
  t.span = span;
}

void TokenStream::punct(char c, Spacing spacing, Span span) {
  Token& t = toks.emplace_back();
  t.kind = Kind::Punct;
  t.ch = c;
  t.spacing = spacing;
  t.span = span;
}

void TokenStream::puncts(Str chars, Span span) {
  for (std::size_t i = 0; i < chars.size(); ++i)
    punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStream::lifetime(Str name, Span span) {
  punct('\'', Spacing::Joint, span);
  ident(name, span);
}

void TokenStream::literal(Str source_text, Span span) {
  Token& t = toks.emplace_back();
  t.kind = Kind::Literal;
  t.text = source_text;
  t.span = span;
}

std::size_t TokenStream::open(Delimiter d, Span span) { return open(d, span, span, span); }

std::size_t TokenStream::open(Delimiter d, Span span, Span open_span, Span close_span) {
  Token& t = toks.emplace_back();
  t.kind = Kind::Open;
  t.delim = d;
  t.span = span;
  t.open = open_span;
  t.close = close_span;
  return toks.size() - 1;
}

void TokenStream::close(std::size_t handle) {
  auto skip = static_cast<std::uint32_t>(toks.size() - handle);
  toks[handle].skip = skip;
  Token& t = toks.emplace_back();
  const Token& o = toks[handle];  // after emplace_back, which may move the tokens
  t.kind = Kind::Close;
  t.delim = o.delim;
  t.span = o.span;
  t.open = o.open;
  t.close = o.close;
  t.skip = skip;
}

void TokenStream::append(TokenRange r) { toks.append(r.begin, r.end); }

}  // namespace varrow
