// The syntax layer's generics: parameters, where clauses, and their
// split for an impl.
#include "syntax_detail.hpp"

namespace varrow {
namespace syntax {

// ---------------------------------------------------------------------------
// Generics

void WhereClause::to_tokens(TokenStream& out) const {
  // A clause that is present but holds no predicate, such as a bare `where`, writes nothing at
  // all.
  if (predicates.empty()) return;
  out.ident("where", where_span);
  for (std::size_t i = 0; i < predicates.size(); ++i) {
    if (i) out.punct(',');
    out.append(predicates[i]);
  }
  if (trailing_comma) out.punct(',');
}

// Adds a predicate after parsing. An item without a where clause gains one here, its `where`
// spanned at the call site. The new predicate comes last, so a trailing comma noted earlier now
// only separates.
void WhereClause::push(TokenStream predicate) {
  if (!present) {
    present = true;
    where_span = kCallSite;
  }
  predicates.push_back(move(predicate));
  trailing_comma = false;
}

bool Generics::has_type_param() const {
  for (const GenericParam& p : params)
    if (p.kind == GenericParam::Kind::Type) return true;
  return false;
}

// The parameters as declared after `impl`. Defaults drop out because `head` ends before the `=`:
// `<T: Clone = u8>` gives `<T: Clone>`.
void Generics::impl_generics(TokenStream& out) const {
  if (params.empty()) return;
  out.punct('<');
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out.punct(',');
    for (const Attribute& a : params[i].attrs)
      if (!a.is("doc")) out.append(a.tokens);
    out.append(params[i].head);
  }
  out.punct('>');
}

// The parameters as arguments, names only: `<'a, T: Clone, const N: usize>` gives `<'a, T, N>`.
void Generics::ty_generics(TokenStream& out) const {
  if (params.empty()) return;
  out.punct('<');
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out.punct(',');
    const GenericParam& p = params[i];
    // The identifier of a lifetime lacks its quote, so the quote is written first, joint to the
    // name.
    if (p.kind == GenericParam::Kind::Lifetime) out.punct('\'', Spacing::Joint, p.ident->span);
    out.push(*p.ident);
  }
  out.punct('>');
}

namespace {

bool is_punct_tok(const Token* t, char c) { return t->is_punct(c); }

}  // namespace

Status parse_generics(ParseStream& in, Generics& g, Arena& arena) {
  if (!in.peek_punct('<')) return Ok{};
  g.lt = in.next_seen();
  while (!in.peek_punct('>')) {
    // Tested in each round, so a list that is never closed ends in an error.
    if (in.empty()) return in.expected("`>`");
    GenericParam p;
    auto attrs = parse_outer_attrs(in, p.attrs, &arena);
    if (!attrs) return attrs;
    // Taken after the attributes, which `impl_generics` writes separately from `head`.
    const Token* head = in.pos();
    if (in.peek_lifetime()) {
      p.kind = GenericParam::Kind::Lifetime;
      p.ident = *in.parse_lifetime();
      if (in.peek_punct(':')) {
        in.next_seen();
        skip_angled(in, [](const Token* t) { return is_punct_tok(t, ',') || is_punct_tok(t, '>'); });
      }
      p.head = in.since(head);
    } else if (in.peek_word("const")) {
      p.kind = GenericParam::Kind::Const;
      in.next_seen();
      auto id = in.parse_any_ident();
      if (!id) return id.error();
      p.ident = *id;
      auto colon = in.parse_punct(':');
      if (!colon) return colon.error();
      // The type is parsed only to move `in` past it; `head` keeps its tokens and `ty` is dropped.
      TypePtr ty;
      auto ok = parse_type_in(in, arena, ty);
      if (!ok) return ok;
      p.head = in.since(head);
    } else {
      p.kind = GenericParam::Kind::Type;
      auto id = in.parse_any_ident();
      if (!id) return id.error();
      p.ident = *id;
      if (in.peek_punct(':')) {
        in.next_seen();
        // The `=` stops only outside angle brackets: in `T: Iterator<Item = u8> = X` the second
        // one starts the default.
        skip_angled(in, [](const Token* t) {
          return is_punct_tok(t, ',') || is_punct_tok(t, '>') || is_punct_tok(t, '=');
        });
      }
      p.head = in.since(head);
    }
    if (in.peek_punct('=')) {
      in.next_seen();
      const Token* def = in.pos();
      skip_angled(in, [](const Token* t) { return is_punct_tok(t, ',') || is_punct_tok(t, '>'); });
      p.default_value = in.since(def);
    }
    g.params.push_back(move(p));
    if (in.peek_punct(',')) {
      in.next_seen();
      continue;
    }
    if (!in.peek_punct('>')) return in.expected("`,` or `>`");
  }
  g.gt = in.next_seen();
  return Ok{};
}

// Without a `where`, `w` stays untouched, so a tuple struct can call this both before and after
// its fields.
void parse_where_clause(ParseStream& in, WhereClause& w) {
  if (!in.peek_word("where")) return;
  w.present = true;
  w.where_span = in.next_seen()->span;
  auto ends = [](const Token* t) { return t->is_punct(',') || t->is_punct(';') || t->is_open(Delimiter::Brace); };
  while (!in.empty() && !in.peek_punct(';') && !in.peek_group(Delimiter::Brace)) {
    const Token* start = in.pos();
    skip_angled(in, ends);
    TokenStream pred;
    pred.pool = in.pool();
    pred.append(in.since(start));
    // An empty stretch, as before a stray comma, adds no predicate.
    if (!pred.empty()) w.predicates.push_back(move(pred));
    w.trailing_comma = false;
    if (in.peek_punct(',')) {
      in.next_seen();
      // Holds only if no predicate follows: `where T: A, U: B,` ends with true, `where T: A, U: B`
      // with false.
      w.trailing_comma = !w.predicates.empty();
    } else {
      break;
    }
  }
}

}  // namespace syntax
}  // namespace varrow
