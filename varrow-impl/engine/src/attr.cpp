/*
 * Collects the helper attributes of one element into an `Attrs` and parses the arguments of
 * `#[error(...)]`. `get` dispatches on the attribute name and hands `error` to
 * `parse_error_attribute`, which passes whatever follows the format literal to `parse_token_expr`.
 * That function copies the tokens, replaces field shorthands by binding names and calls itself for
 * each delimited group. Along the way it notes where each binding landed, so the recorded indices
 * must stay in step with the stream being built.
 */
#include "attr.hpp"

#include "messages.hpp"

namespace varrow {

BindingName::BindingName(std::uint32_t index) {
  text_[0] = '_';
  if (index < 10) {  // most fields are among the first ten
    text_[1] = static_cast<char>('0' + index);
    size_ = 2;
    return;
  }
  // `put_decimal` returns the end of the digits, so index 42 gives `_42` and size 3. No terminator
  // is written; `size_` alone bounds the text.
  size_ = static_cast<std::uint8_t>(put_decimal(text_ + 1, index) - text_);
}

Optional<Span> Attrs::span() const {
  if (display) return display->format.span;
  if (transparent) return transparent->span;
  return nullopt;
}

DisplayPtr DisplayPtr::make(Arena& arena, const Display* from) {
  DisplayPtr d;
  void* room = arena.allocate(sizeof(Display), alignof(Display));
  // Built in the arena's room, so it must be destroyed by an explicit destructor call and never by
  // `delete`.
  d.p_ = from ? new (room) Display(*from) : new (room) Display();
  return d;
}

void DisplayPtr::reset() {
  if (p_) p_->~Display();
  // Cleared so that a later `reset` or the destructor does not destroy the record twice.
  p_ = nullptr;
}

Status get(const Vec<syntax::Attribute>& attrs, Arena& arena, Attrs& out) {
  for (const syntax::Attribute& a : attrs) {
    // A path of several segments cannot be a helper attribute; single names that match nothing
    // below are passed over without an error too.
    if (!a.single_ident) continue;
    // One look at the name: most attributes are none of these.
    const Str name = a.pool->text(*a.single_ident);
    if (name == kw::error) {
      auto r = parse_error_attribute(out, a, arena);
      if (!r) return r;
    } else if (name == kw::source || name == kw::backtrace) {
      auto r = a.require_path_only();
      if (!r) return r;
      const bool source = name == kw::source;
      // A reference to the chosen pointer, so one duplicate check and one store serve both
      // attributes.
      const syntax::Attribute*& slot = source ? out.source : out.backtrace;
      if (slot) return error_spanning(a.tokens, source ? msg(Msg::DuplicateSource) : msg(Msg::DuplicateBacktrace));
      slot = &a;
    } else if (name == kw::from) {
      // Unlike `source` and `backtrace`, a `from` with arguments is skipped, not rejected.
      if (a.form != syntax::Attribute::Form::Path) continue;
      if (out.from) return error_spanning(a.tokens, msg(Msg::DuplicateFrom));
      out.from = &a;
    }
  }
  return Ok{};
}

Status parse_error_attribute(Attrs& attrs, const syntax::Attribute& attr, Arena& arena) {
  if (attr.form != syntax::Attribute::Form::List) return attr.list_args().error();
  ParseStream in(attr.pool, attr.list + 1, attr.list + attr.list->skip(), close_span(attr.list), 1);
  if (in.peek_lit_kind(LitKind::Str)) {
    const Token* format = in.next_seen();
    // A lone trailing comma counts as no arguments: `"x"` and `"x",` leave `args` empty, while
    // `"x", a` keeps the comma as its first token.
    const bool more = !(in.empty() || (in.peek_punct(',') && in.peek(1) == nullptr));
    if (attrs.display) {
      // A second one: what is wrong in its arguments is told first.
      Vec<std::uint32_t> shorthands;
      if (more) {
        auto rest = parse_token_expr(in, false, shorthands);
        if (!rest) return rest.error();
      }
      return error_spanning(attr.tokens, msg(Msg::DuplicateDisplay));
    }
    attrs.display = DisplayPtr::make(arena);
    Display& d = *attrs.display;
    d.attr = &attr;
    d.format = *format;
    d.args.pool = in.pool();
    if (more) {
      // Not at an expression start yet: the leading comma makes the token after it one. In `"x"
      // .0`, without a comma, the `.0` is therefore copied unchanged.
      auto rest = parse_token_expr(in, false, d.shorthands);
      if (!rest) return rest.error();
      d.args = move(*rest);
    }
    d.needs_formatting = !d.args.empty();
    return Ok{};
  }
  if (in.peek_word(kw::transparent)) {
    Span span = in.next_seen()->span;
    if (attrs.transparent) return error_spanning(attr.tokens, msg(Msg::DuplicateTransparent));
    // Nothing may follow the keyword, not even a comma.
    if (!in.empty()) return in.error(msg(Msg::UnexpectedToken));
    attrs.transparent = TransparentAttr{&attr, span};
    return Ok{};
  }
  // What was looked for, named in the error.
  Lookahead la(in);
  la.peek_lit_str();
  la.peek_word(kw::transparent);
  return la.error();
}

namespace {

// Tells whether an expression can begin right after `t`, which separates a shorthand from a field
// access. In `a + .0` the `+` says yes and `.0` is a shorthand; in `a.0` the identifier says no.
// Literals and groups also say no, so `(a).0` stays an access.
bool starts_expression(const ParseStream& in, const Token& t) {
  if (t.is_ident()) {
    const Str text = in.text(&t);
    static constexpr Str kWords[] = {"break", "continue", "if", "in", "match", "mut", "return", "while"};
    for (Str w : kWords)
      if (text == w) return true;
    return false;
  }
  if (t.kind == Kind::Punct) {
    static constexpr Str kOperators = "+&!^,/=><|%;*-";
    return kOperators.find(t.ch) != Str::npos;
  }
  return false;
}

struct IndexPair {
  std::uint32_t first, second;
};

// `0.1` as two tuple indices, or nullopt.
Optional<IndexPair> split_index_pair(Str text) {
  // Exactly one dot, with a plain integer that fits 32 bits on both sides: `0.1` gives 0 and 1,
  // while `1.`, `1.2.3` and `0.1f32` give nullopt.
  std::size_t dot = text.find('.');
  if (dot == Str::npos || text.find('.', dot + 1) != Str::npos) return nullopt;
  auto piece = [](Str p) -> Optional<std::uint32_t> {
    if (p.empty() || lit_kind(p) != LitKind::Int || !lit_suffix(p).empty()) return nullopt;
    auto v = lit_int_value(p);
    if (!v || *v > UINT32_MAX) return nullopt;
    return static_cast<std::uint32_t>(*v);
  };
  auto a = piece(text.substr(0, dot)), b = piece(text.substr(dot + 1));
  if (!a || !b) return nullopt;
  return IndexPair{*a, *b};
}

}  // namespace

// The stream built here holds the user's argument tokens (input, kept), with
// a shorthand's binding where it was written; the output copies it.
Expected<TokenStream> parse_token_expr(ParseStream& in, bool at_expr_start, Vec<std::uint32_t>& shorthands) {
  TokenStream out(*in.pool());
  auto here = [&out] { return static_cast<std::uint32_t>(out.size()); };
  while (!in.empty()) {
    const Token* raw = in.peek();
    if (raw->is_open(Delimiter::None)) {
      // An undelimited group is copied whole; shorthands inside it are not rewritten.
      out.append(TokenRange{raw, raw + tree_size(*raw)});
      in.next_tree();
      at_expr_start = false;
      continue;
    }
    if (at_expr_start && raw->is_punct('.')) {
      if (in.peek_ident(1)) {
        in.next_seen();
        // Taken before the push, when the stream's size is the index the binding is about to get.
        // The dot has been consumed and is not copied.
        shorthands.push_back(here());
        out.push(*in.next_seen());
        at_expr_start = false;
        continue;
      }
      if (in.peek_lit_kind(LitKind::Int, 1)) {
        in.next_seen();
        auto index = in.parse_index();
        if (!index) return index.error();
        shorthands.push_back(here());
        out.ident(binding_name(index->value), index->span);
        at_expr_start = false;
        continue;
      }
      if (in.peek_lit_kind(LitKind::Float, 1)) {
        // The lexer reads the `0.1` of `.0.1` as one float literal. The fork looks past the dot
        // without moving `in`, so when the literal does not split, the dot is still there to be
        // copied as an ordinary token.
        ParseStream f = in.fork();
        f.next_seen();
        const Token* lit = f.next_seen();
        if (auto pair = split_index_pair(in.text(lit))) {
          in.advance_to(f);
          shorthands.push_back(here());
          out.ident(binding_name(pair->first), lit->span);
          // Only the first index becomes a binding; the second remains a field access on it,
          // giving `_0.1`, with the literal's span on all three tokens.
          out.punct('.', Spacing::Alone, lit->span);
          out.literal(decimal(pair->second), lit->span);
          at_expr_start = false;
          continue;
        }
      }
    }
    bool next_at_expr_start = starts_expression(in, *raw);
    if (raw->is_open()) {
      auto inner = in.parse_group(raw->delim());
      if (!inner) return inner.error();
      const std::size_t first = shorthands.size();
      auto contents = parse_token_expr(*inner, true, shorthands);
      if (!contents) return contents.error();
      std::size_t g = out.open(raw->delim(), raw->span, open_span(raw), close_span(raw));
      // The recursive call counted from the start of the group's contents, so its entries, from
      // `first` on, move by the number of tokens now before them. In `, f(.0)` the binding is
      // recorded at 0 and becomes 3, after `,`, `f` and `(`. This must happen before the append,
      // which changes `here()`. Deeper groups are shifted once per level.
      for (std::size_t k = first; k < shorthands.size(); ++k) shorthands[k] += here();  // inside the group
      out.append(*contents);
      out.close(g);
    } else {
      out.push(*raw);
      in.next_tree();
    }
    at_expr_start = next_at_expr_start;
  }
  return out;
}

}  // namespace varrow
