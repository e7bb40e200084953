// The syntax layer's attributes: outer attributes and their meta forms.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {
namespace syntax {

Status Attribute::require_path_only() const {
  switch (form) {
    case Form::Path: return Ok{};
    case Form::List: return error_at(open_span(list), msg(Msg::UnexpectedTokenInAttribute));
    case Form::NameValue: return error_at(eq->span, msg(Msg::UnexpectedTokenInAttribute));
    case Form::Other: break;
  }
  return error_spanning(path.empty() ? tokens : TokenRange{path.end, tokens.end - 1}, msg(Msg::UnexpectedTokenInAttribute));
}

String Attribute::path_text() const {
  String out;
  for (const Token* t = path.begin; t != path.end; ++t) {
    if (t->is_ident()) out += pool->text(*t);
    else if (t->is_punct(':')) out += ':';
  }
  return out;
}

Expected<ParseStream> Attribute::list_args() const {
  switch (form) {
    case Form::List:
      return ParseStream(pool, list + 1, list + list->skip(), close_span(list), 1);
    case Form::NameValue:
      return error_at(eq->span, msg(Msg::ExpectedParentheses, path_text()));
    case Form::Path:
    case Form::Other:
      break;
  }
  return error_spanning(path, msg(Msg::ExpectedArguments, path_text()));
}

namespace {

Expected<Attribute> parse_attribute(ParseStream& in) {
  Attribute a;
  a.pool = in.pool();
  const Token* start = in.pos();
  in.next_seen();  // '#'
  if (in.peek_punct('!')) {
    a.inner = true;
    in.next_seen();
  }
  const Token* group = nullptr;
  auto body = in.parse_group(Delimiter::Bracket, &group);
  if (!body) return body.error();
  a.tokens = in.since(start);
  ParseStream b = *body;
  // `#[$m]` with `$m:meta`: the whole content in an invisible group, read
  // as if written out.
  while (b.peek_group(Delimiter::None) && b.peek(1) == nullptr) {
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

}  // namespace syntax
}  // namespace varrow
