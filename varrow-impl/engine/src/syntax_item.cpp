// The syntax layer's items: visibility, fields, variants and the derive
// input itself.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {
namespace syntax {

// ---------------------------------------------------------------------------
// Items

namespace {

// The parser's most frequent questions, with the usual answer, a token
// written out, told here and only an invisible group peeked into.
// Whether the next token is the punctuation `c`; it is consumed if so.
bool eat_punct(ParseStream& in, char c) {
  const Token* t = in.pos();
  if (t == in.end()) return false;
  if (!t->is_open(Delimiter::None)) {
    if (!t->is_punct(c)) return false;
    in.skip_to(t + 1);
    return true;
  }
  if (!in.peek_punct(c)) return false;
  in.next_seen();
  return true;
}

// The identifier that comes next, consumed, or null with nothing consumed.
const Token* eat_ident(ParseStream& in) {
  const Token* t = in.pos();
  if (t == in.end()) return nullptr;
  if (t->is_ident()) {
    in.skip_to(t + 1);
    return t;
  }
  return in.peek_any_ident() ? in.next_seen() : nullptr;
}

void parse_visibility(ParseStream& in, TokenRange& vis) {
  const Token* start = in.pos();
  // A visibility is `pub` or `crate`, or an invisible group; any other
  // token written out, or a word of another length, starts none.
  if (start == in.end() || (!start->is_open(Delimiter::None) &&
                            (!start->is_ident() || (start->text_size() != 3 && start->text_size() != 5)))) {
    vis = {start, start};
    return;
  }
  const Token* raw = in.peek();
  if (raw && raw->is_open(Delimiter::None)) {
    // `$vis` from a macro: an invisible group holding a visibility or nothing.
    const Token* inner = raw + 1;
    if (inner == raw + raw->skip() || in.is_word(inner, "pub") || (in.is_word(inner, "crate") && !inner[1].is_punct(':'))) {
      in.next_tree();
      vis = in.since(start);
      return;
    }
  }
  // A visibility is `pub` or `crate`; a word of another length has none.
  const Token* t = in.peek_seen();
  if (!t || !t->is_ident() || (t->text_size() != 3 && t->text_size() != 5)) {
    vis = in.since(start);
    return;
  }
  if (in.is_word(t, "pub")) {
    in.next_seen();
    if (in.peek_group(Delimiter::Parenthesis)) {
      const Token* g = in.peek_seen();
      const Token* inner = g + 1;
      const Token* close = g + g->skip();
      bool restricted = inner != close && ((in.is_word(inner, "crate") || in.is_word(inner, "self") ||
                                            in.is_word(inner, "super")) && inner + 1 == close);
      if (inner != close && in.is_word(inner, "in")) restricted = true;
      if (restricted) in.next_seen();
    }
  } else if (in.is_word(t, "crate") && !in.peek_puncts("::") && !(in.peek_seen(1) && in.peek_seen(1)->is_punct(':'))) {
    in.next_seen();
  }
  vis = in.since(start);
}

// Fills `f` in place: on an error the whole item is dropped.
Status parse_field(ParseStream& in, bool named, Arena& arena, Field& f) {
  const Token* start = in.pos();
  // Most fields have no attribute: a token that is neither `#` nor an
  // invisible group (which may hold one) says so without a call.
  if (start != in.end() && (start->is_punct('#') || start->is_open(Delimiter::None))) {
    auto attrs = parse_outer_attrs(in, f.attrs, &arena);
    if (!attrs) return attrs;
  }
  parse_visibility(in, f.vis);
  const Token* t = in.peek_seen();
  if (t && in.is_word(t, "unsafe") && !in.peek_puncts("::")) in.next_seen();
  if (named) {
    f.ident = eat_ident(in);
    if (!f.ident) return in.parse_any_ident().error();
    if (!eat_punct(in, ':')) return in.parse_punct(':').error();
  }
  auto ty = parse_type_in(in, arena, f.ty);
  if (!ty) return ty;
  if (eat_punct(in, '=')) {
    const Token* def = in.pos();
    skip_expr(in);
    f.default_value = in.since(def);
  }
  f.tokens = in.since(start);
  return Ok{};
}

Status parse_fields(ParseStream& in, Fields& out, Arena& arena) {
  const Token* g = in.peek_seen();
  bool named = g->is_open(Delimiter::Brace);
  out.style = named ? Fields::Style::Named : Fields::Style::Unnamed;
  const Token* group = g;
  if (g == in.pos() && in.depth() + 1 <= kMaxDepth) in.skip_to(g + g->skip() + 1);  // written out
  else group = in.enter_group(g->delim());
  if (!group) return in.parse_group(g->delim()).error();
  ParseStream b = in.inside(group);
  out.list.reserve_in(&arena, count_elements(b));
  while (!b.empty()) {
    auto f = parse_field(b, named, arena, out.list.emplace_back());
    if (!f) return f;
    if (b.empty()) break;
    if (!eat_punct(b, ',')) return b.parse_punct(',').error();
  }
  return Ok{};
}

// Fills `v` in place: on an error the whole item is dropped.
Status parse_variant(ParseStream& in, Arena& arena, Variant& v) {
  const Token* start = in.pos();
  auto attrs = parse_outer_attrs(in, v.attrs, &arena);
  if (!attrs) return attrs;
  TokenRange vis;
  parse_visibility(in, vis);
  v.ident = eat_ident(in);
  if (!v.ident) return in.parse_any_ident().error();
  const Token* t = in.peek_seen();
  if (t && (t->is_open(Delimiter::Brace) || t->is_open(Delimiter::Parenthesis))) {
    auto f = parse_fields(in, v.fields, arena);
    if (!f) return f.error();
  }
  if (eat_punct(in, '=')) {
    const Token* d = in.pos();
    skip_expr(in);
    v.discriminant = in.since(d);
    if (v.discriminant.empty()) return in.expected("expression");
  }
  v.tokens = in.since(start);
  return Ok{};
}

}  // namespace

// Stops before a comma at depth 0 or at the end of the stream. In `f::<A, B>(x), C` the `<` after
// `::` raises the depth to 1, the comma inside is passed, `>` brings it back to 0, and the comma
// after `(x)` ends the expression.
void skip_expr(ParseStream& in) {
  // Angle brackets count only after `::` (a turbofish), at the start (a
  // qualified path) and inside such brackets; elsewhere `<` compares.
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  while (const Token* t = in.peek()) {
    const Token* s = see_through(t);
    if (depth == 0 && s->is_punct(',')) break;
    if (s->is_punct('<') && (depth > 0 || !prev || prev->is_punct(':'))) ++depth;
    else if (s->is_punct('>') && depth > 0 && !gt_is_arrow(prev, s)) --depth;
    prev = s;
    // A group is stepped over as one tree, so commas inside parentheses, brackets or braces are
    // never looked at.
    in.next_tree();
  }
}

Expected<DeriveInput> parse_derive_input(const TokenStream& input) {
  ParseStream in = ParseStream::of(input);
  DeriveInput item;
  item.pool = input.pool;
  item.tokens = input.range();
  auto attrs = parse_outer_attrs(in, item.attrs, &item.arena);
  if (!attrs) return attrs.error();
  parse_visibility(in, item.vis);
  if (in.peek_word("struct")) {
    item.kind = DeriveInput::Kind::Struct;
  } else if (in.peek_word("enum")) {
    item.kind = DeriveInput::Kind::Enum;
  } else if (in.peek_word("union") && in.peek_any_ident(1)) {
    item.kind = DeriveInput::Kind::Union;
  } else {
    return in.expected("one of: `struct`, `enum`, `union`");
  }
  in.next_seen();
  auto id = in.parse_any_ident();
  if (!id) return id.error();
  item.ident = *id;
  auto g = parse_generics(in, item.generics, item.arena);
  if (!g) return g.error();

  if (item.kind == DeriveInput::Kind::Enum) {
    parse_where_clause(in, item.generics.where_clause);
    const Token* group = in.enter_group(Delimiter::Brace);
    if (!group) return in.parse_group(Delimiter::Brace).error();
    ParseStream b = in.inside(group);
    // Counted first, the list has room of its exact length in the arena.
    item.variants.reserve_in(&item.arena, count_elements(b));
    while (!b.empty()) {
      auto v = parse_variant(b, item.arena, item.variants.emplace_back());
      if (!v) return v.error();
      if (b.empty()) break;
      if (!eat_punct(b, ',')) return b.parse_punct(',').error();
    }
  } else {
    parse_where_clause(in, item.generics.where_clause);
    if (in.peek_group(Delimiter::Parenthesis) && item.kind == DeriveInput::Kind::Struct &&
        !item.generics.where_clause.present) {
      auto f = parse_fields(in, item.fields, item.arena);
      if (!f) return f.error();
      parse_where_clause(in, item.generics.where_clause);
      auto semi = in.parse_punct(';');
      if (!semi) return semi.error();
    } else if (in.peek_group(Delimiter::Brace)) {
      auto f = parse_fields(in, item.fields, item.arena);
      if (!f) return f.error();
    } else if (in.peek_punct(';') && item.kind == DeriveInput::Kind::Struct) {
      in.next_seen();
      item.fields.style = Fields::Style::Unit;
    } else {
      return in.expected(item.kind == DeriveInput::Kind::Struct ? "`where`, `{`, `(`, or `;`" : "`{`");
    }
  }
  if (!in.empty()) return in.error(msg(Msg::UnexpectedToken));
  return item;
}

}  // namespace syntax
}  // namespace varrow
