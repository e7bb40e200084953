// The syntax layer's attributes: outer attributes and their meta forms.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {
namespace syntax {

// Turns each leading `#[...]` or `#![...]` into an Attribute that records token positions rather
// than copies, and answers the questions asked of it later. parse_outer_attrs loops while an
// attribute is ahead and has parse_attribute fill a new list entry, which reads the path and then
// picks the form from what follows it. The Attribute methods switch on that form, so they rely on
// `list` being set for List and `eq` for NameValue.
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
      // Starts at depth 1 whatever the depth of the attribute itself, which the node does not
      // record.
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

// How many attributes follow, written out (`#[..]`, `#![..]`): the room to
// make for them. Ones that a macro substituted are not counted.
std::size_t count_attrs(const ParseStream& in) {
  std::size_t n = 0;
  const Token* t = in.pos();
  // At least two tokens must remain before `t + 1` is read. `#[a] #![b] struct` counts 2 and stops
  // at `struct`.
  while (in.end() - t >= 2 && t->is_punct('#')) {
    const Token* g = t + 1;
    if (g->is_punct('!') && in.end() - g >= 2) ++g;
    if (!g->is_open(Delimiter::Bracket)) break;
    ++n;
    t = g + g->skip() + 1;
  }
  return n;
}

// Most attributes are one plain identifier in `[b, e)`, alone, before one
// group, or before `=`: read here without peeking. False when the
// attribute is another kind, with nothing set.
bool read_plain_meta(const Token* b, const Token* e, Attribute& a) {
  const Token* id = b;
  if (id == e || !id->is_ident()) return false;
  const Token* n = id + 1;
  if (n == e) {
    a.form = Attribute::Form::Path;
  } else if (n->is_open() && !n->is_open(Delimiter::None) && n + n->skip() + 1 == e) {
    a.form = Attribute::Form::List;
    a.list = n;
  } else if (n->is_punct('=')) {
    a.form = Attribute::Form::NameValue;
    a.eq = n;
    a.value = {n + 1, e};
  } else {
    return false;
  }
  a.path = {id, n};
  a.single_ident = id;
  return true;
}

// The path and the form of an attribute whose contents are `b`.
void parse_meta(ParseStream b, Attribute& a) {
  if (read_plain_meta(b.pos(), b.end(), a)) return;
  // `#[$m]` with `$m:meta`: the whole content in an invisible group, read
  // as if written out.
  for (const Token* g = b.peek(); g && g->is_open(Delimiter::None) && b.peek(1) == nullptr; g = b.peek())
    b = b.inside(g);
  const Token* path_start = b.pos();
  bool leading = false;
  std::size_t segments = 0;
  const Token* t = b.peek_seen();
  if (t && t->is_punct(':') && b.peek_path_sep()) {
    leading = true;
    b.skip_puncts(2);
    t = b.peek_seen();
  }
  while (t && t->is_ident()) {
    b.next_seen();
    ++segments;
    t = b.peek_seen();
    if (!t || !t->is_punct(':') || !b.peek_path_sep()) break;
    b.skip_puncts(2);
    t = b.peek_seen();
  }
  a.path = b.since(path_start);
  // One tree: an identifier, or a `$p:path` group holding just one.
  if (!leading && segments == 1 && a.path.size() == tree_size(*a.path.begin))
    a.single_ident = see_through(a.path.begin);
  if (segments == 0) {
    a.form = Attribute::Form::Other;
  } else if (b.empty()) {
    a.form = Attribute::Form::Path;
  } else if (b.peek()->is_open() && !b.peek()->is_open(Delimiter::None) && b.peek(1) == nullptr) {
    a.form = Attribute::Form::List;
    a.list = b.next_tree();
  } else if (b.peek_punct('=')) {
    a.form = Attribute::Form::NameValue;
    a.eq = b.next_seen();
    a.value = b.rest();
  } else {
    a.form = Attribute::Form::Other;
  }
}

Status parse_attribute(ParseStream& in, Attribute& a) {
  a.pool = in.pool();
  const Token* start = in.pos();
  in.next_seen();  // '#'
  if (in.peek_punct('!')) {
    a.inner = true;
    in.next_seen();
  }
  const Token* group = in.enter_group(Delimiter::Bracket);
  if (!group) return in.parse_group(Delimiter::Bracket).error();
  a.tokens = in.since(start);
  parse_meta(in.inside(group), a);
  return Ok{};
}

}  // namespace

Status parse_outer_attrs(ParseStream& in, Vec<Attribute>& out, Arena* arena) {
  for (const Token* t = in.pos(); t != in.end(); t = in.pos()) {
    // `#[` written out is an attribute, read here; a token that is neither
    // `#` nor an invisible group (which may hold one) is none. Only the
    // rest is peeked.
    const bool written = t->is_punct('#') && in.end() - t >= 2 && t[1].is_open(Delimiter::Bracket) &&
                         in.depth() + 1 <= kMaxDepth;
    if (!written) {
      if (!t->is_punct('#') && !t->is_open(Delimiter::None)) break;
      if (!(in.peek_punct('#') && (in.peek_group(Delimiter::Bracket, 1) ||
                                   (in.peek_punct('!', 1) && in.peek_group(Delimiter::Bracket, 2)))))
        break;
    }
    if (out.size() == out.capacity()) {
      const std::size_t n = count_attrs(in);
      out.reserve_in(arena, out.size() + (n ? n : 1));
    }
    // Filled in place: on an error the whole node is dropped.
    Attribute& a = out.emplace_back();
    if (!written) {
      auto ok = parse_attribute(in, a);
      if (!ok) return ok;
      continue;
    }
    const Token* group = t + 1;
    const Token* close = group + group->skip();
    in.skip_to(close + 1);
    a.pool = in.pool();
    a.tokens = {t, close + 1};
    if (!read_plain_meta(group + 1, close, a)) parse_meta(in.inside(group), a);
  }
  return Ok{};
}

}  // namespace syntax
}  // namespace varrow
