// The syntax layer's types and paths: every type shape an item can hold.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {
namespace syntax {

// ---------------------------------------------------------------------------
// Types and paths

const Type& ungrouped(const Type& ty) {
  const Type* t = &ty;
  while (t->kind == Type::Kind::Group && t->elem) t = t->elem.get();
  return *t;
}

const Token* Path::as_ident() const {
  if (leading_colon || segments.size() != 1 || segments[0].args != PathSegment::Args::None) return nullptr;
  return segments[0].ident;
}

bool gt_is_arrow(const Token* prev, const Token* t) {
  return t->is_punct('>') && prev && (prev->is_punct('-') || prev->is_punct('=')) && prev->joint();
}

void skip_angled(ParseStream& in, Stop stop) {
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  while (const Token* t = in.peek()) {
    const Token* s = see_through(t);
    bool arrow = gt_is_arrow(prev, s);
    if (depth == 0 && !arrow && stop(s)) break;
    if (s->is_punct('<')) ++depth;
    else if (s->is_punct('>') && !arrow && depth > 0) --depth;
    prev = s;
    in.next_tree();
  }
}

std::size_t count_elements(const ParseStream& in) {
  std::size_t n = 0;
  bool pending = false;  // tokens after the last comma
  std::uint32_t depth = 0;
  const Token* prev = nullptr;
  for (const Token* t = in.pos(); t < in.end(); t += tree_size(*t)) {
    if (t->kind == Kind::Punct) {
      if (t->ch == ',' && depth == 0) {
        ++n;
        pending = false;
        prev = t;
        continue;
      }
      if (t->ch == '<') ++depth;
      else if (t->ch == '>' && depth > 0 && !gt_is_arrow(prev, t)) --depth;
    }
    pending = true;
    prev = t;
  }
  return n + (pending ? 1 : 0);
}

namespace {

Error too_deep(const ParseStream& in) { return in.error(msg(Msg::NestedTooDeeply)); }

// The segments of the path at `in` up to the first generic arguments, for
// sizing its list: `a::b::C` has three. Invisible groups end the count.
std::size_t count_segments(const ParseStream& in) {
  auto path_sep = [&](const Token* t) {
    return in.end() - t >= 2 && t[0].is_punct(':') && t[0].joint() && t[1].is_punct(':');
  };
  const Token* t = in.pos();
  if (path_sep(t)) t += 2;
  std::size_t n = 0;
  while (t < in.end() && t->is_ident()) {
    ++n;
    if (!path_sep(t + 1)) break;
    t += 3;
  }
  return n;
}

// The words with which a type other than a path may start (`_`, `dyn T`,
// `impl T`, `fn()`, `unsafe fn()`, `extern "C" fn()`, `safe fn()`, `for<'a>`).
bool starts_special_type(Str w) {
  switch (w.size()) {
    case 1: return w[0] == '_';
    case 2: return w == "fn";
    case 3: return w == "dyn" || w == "for";
    case 4: return w == "impl" || w == "safe";
    case 6: return w == "unsafe" || w == "extern";
    default: return false;
  }
}

struct TypeParser {
  Expected<TypePtr> type(ParseStream& in, bool allow_plus, std::uint32_t d);
  Status bounds(ParseStream& in, bool allow_plus, std::uint32_t d);
  Status bound(ParseStream& in, std::uint32_t d);
  Expected<Path> path(ParseStream& in, bool expr_style, std::uint32_t d);
  Status segment_args(ParseStream& in, PathSegment& seg, bool expr_style, std::uint32_t d);
  Status angle_args(ParseStream& in, PathSegment& seg, std::uint32_t d);
  Status bare_fn(ParseStream& in, std::uint32_t d);
  Status return_type(ParseStream& in, std::uint32_t d);
  Status for_binder(ParseStream& in);
  Status const_arg(ParseStream& in);
};

// `for<...>` binder (lifetimes, or types and consts for newer binders).
Status TypeParser::for_binder(ParseStream& in) {
  in.next_seen();  // for
  auto lt = in.parse_punct('<');
  if (!lt) return lt.error();
  skip_angled(in, [](const Token* t) { return t->is_punct('>'); });
  auto gt = in.parse_punct('>');
  if (!gt) return gt.error();
  return Ok{};
}

Status TypeParser::return_type(ParseStream& in, std::uint32_t d) {
  if (in.peek_puncts("->")) {
    in.skip_puncts(2);
    auto t = type(in, false, d + 1);
    if (!t) return t.error();
  }
  return Ok{};
}

Status TypeParser::bare_fn(ParseStream& in, std::uint32_t d) {
  if (in.peek_word("for")) {
    auto b = for_binder(in);
    if (!b) return b;
  }
  if (in.peek_word("unsafe")) in.next_seen();
  if (in.peek_word("safe")) in.next_seen();
  if (in.peek_word("extern")) {
    in.next_seen();
    if (in.peek_lit_kind(LitKind::Str)) in.next_seen();
  }
  auto f = in.parse_word("fn");
  if (!f) return f.error();
  auto params = in.parse_group(Delimiter::Parenthesis);
  if (!params) return params.error();
  return return_type(in, d);
}

Status TypeParser::const_arg(ParseStream& in) {
  if (in.peek_punct('-')) in.next_seen();
  if (in.peek_lit() || in.peek_group(Delimiter::Brace)) {
    in.next_seen();
    return Ok{};
  }
  return in.expected("const argument");
}

Status TypeParser::angle_args(ParseStream& in, PathSegment& seg, std::uint32_t d) {
  const Token* start = in.pos();
  in.next_seen();  // '<'
  seg.args = PathSegment::Args::Angle;
  while (true) {
    if (in.peek_punct('>')) {
      in.next_seen();
      break;
    }
    GenericArgument arg;
    const Token* arg_start = in.pos();
    if (in.peek_lifetime()) {
      arg.kind = GenericArgument::Kind::Lifetime;
      arg.lifetime = *in.parse_lifetime();
    } else if (in.peek_lit() || in.peek_group(Delimiter::Brace) || (in.peek_punct('-') && in.peek_lit(1))) {
      arg.kind = GenericArgument::Kind::Const;
      auto c = const_arg(in);
      if (!c) return c;
    } else {
      // A type, or `Name = T`, `Name<'a> = T`, `Name: Bound`, `method(..): Send`,
      // whose left side reads like a one-segment type path.
      auto t = type(in, true, d + 1);
      if (!t) return t.error();
      const Type& ty = **t;
      bool simple = ty.kind == Type::Kind::Path && !ty.qself && !ty.path.leading_colon && ty.path.segments.size() == 1;
      if (simple && in.peek_punct('=') && !in.peek_puncts("==")) {
        in.next_seen();
        if (in.peek_lit() || in.peek_group(Delimiter::Brace) || in.peek_punct('-')) {
          arg.kind = GenericArgument::Kind::AssocConst;
          auto c = const_arg(in);
          if (!c) return c;
        } else {
          arg.kind = GenericArgument::Kind::AssocType;
          auto v = type(in, true, d + 1);
          if (!v) return v.error();
        }
      } else if (simple && in.peek_punct(':') && !in.peek_puncts("::")) {
        in.next_seen();
        arg.kind = GenericArgument::Kind::Constraint;
        auto b = bounds(in, true, d + 1);
        if (!b) return b;
      } else {
        arg.kind = GenericArgument::Kind::Type;
        arg.ty = move(*t);
      }
    }
    arg.tokens = in.since(arg_start);
    seg.angle.push_back(move(arg));
    if (in.peek_punct(',')) {
      in.next_seen();
      continue;
    }
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    break;
  }
  seg.arg_tokens = in.since(start);
  return Ok{};
}

Status TypeParser::segment_args(ParseStream& in, PathSegment& seg, bool expr_style, std::uint32_t d) {
  if (in.peek_puncts("::") && in.peek_punct('<', 2)) {
    in.skip_puncts(2);
    return angle_args(in, seg, d);
  }
  if (expr_style) return Ok{};
  if (in.peek_punct('<') && !in.peek_puncts("<=") && !in.peek_puncts("<<=")) return angle_args(in, seg, d);
  if (in.peek_group(Delimiter::Parenthesis)) {
    const Token* start = in.pos();
    seg.args = PathSegment::Args::Paren;
    in.next_seen();
    auto r = return_type(in, d);
    if (!r) return r;
    seg.arg_tokens = in.since(start);
  }
  return Ok{};
}

Expected<Path> TypeParser::path(ParseStream& in, bool expr_style, std::uint32_t d) {
  if (d > kMaxDepth) return too_deep(in);
  Path p;
  p.segments.reserve(count_segments(in));
  const Token* start = in.pos();
  if (in.peek_puncts("::")) {
    p.leading_colon = true;
    in.skip_puncts(2);
  }
  while (true) {
    const Token* id = in.peek_seen();
    const Str text = id && id->is_ident() ? in.text(id) : Str();
    if (!id || !id->is_ident() ||
        (is_keyword(text) && text != "self" && text != "Self" && text != "super" && text != "crate")) {
      return in.expected("identifier");
    }
    PathSegment seg;
    seg.ident = in.next_seen();
    auto a = segment_args(in, seg, expr_style, d);
    if (!a) return a.error();
    p.segments.push_back(move(seg));
    if (in.peek_puncts("::") && in.peek_any_ident(2)) {
      in.skip_puncts(2);
      continue;
    }
    break;
  }
  p.tokens = in.since(start);
  return p;
}

Status TypeParser::bound(ParseStream& in, std::uint32_t d) {
  if (in.peek_lifetime()) {
    (void)in.parse_lifetime();
    return Ok{};
  }
  if (in.peek_group(Delimiter::Parenthesis)) {
    in.next_seen();
    return Ok{};
  }
  if (in.peek_word("use") && in.peek_punct('<', 1)) {
    in.next_seen();
    in.next_seen();
    skip_angled(in, [](const Token* t) { return t->is_punct('>'); });
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    return Ok{};
  }
  // Modifiers: `?`, `~const`, `[const]`, `const`, `async`, `!`, `for<..>`.
  while (true) {
    if (in.peek_punct('?') || in.peek_punct('!')) in.next_seen();
    else if (in.peek_punct('~') && in.peek_word("const", 1)) in.skip_puncts(2);
    else if (in.peek_group(Delimiter::Bracket)) in.next_seen();
    else if (in.peek_word("const") || in.peek_word("async")) in.next_seen();
    else if (in.peek_word("for") && in.peek_punct('<', 1)) {
      auto b = for_binder(in);
      if (!b) return b;
    } else break;
  }
  auto p = path(in, false, d + 1);
  if (!p) return p.error();
  return Ok{};
}

Status TypeParser::bounds(ParseStream& in, bool allow_plus, std::uint32_t d) {
  auto first = bound(in, d);
  if (!first) return first;
  while (allow_plus && in.peek_punct('+')) {
    in.next_seen();
    const Token* t = in.peek_seen();
    bool starts_bound = t && (t->is_ident() || t->is_punct('\'') || t->is_punct('?') || t->is_punct('~') ||
                              t->is_punct('!') || t->is_punct(':') || t->is_open(Delimiter::Parenthesis) ||
                              t->is_open(Delimiter::Bracket));
    if (!starts_bound) break;
    auto b = bound(in, d);
    if (!b) return b;
  }
  return Ok{};
}

Expected<TypePtr> TypeParser::type(ParseStream& in, bool allow_plus, std::uint32_t d) {
  if (d > kMaxDepth) return too_deep(in);
  TypePtr ty(new Type());
  const Token* start = in.pos();
  const Token* raw = in.peek();
  if (!raw) return in.expected("type");
  auto finish = [&]() -> Expected<TypePtr> {
    ty->tokens = in.since(start);
    return move(ty);
  };

  if (raw->is_open(Delimiter::None) && !grouped_lifetime(raw)) {
    in.next_tree();
    ParseStream inner = in.nested(raw + 1, raw + raw->skip(), close_span(raw));
    ty->kind = Type::Kind::Group;
    auto e = type(inner, true, d + 1);
    if (e && inner.empty()) ty->elem = move(*e);
    if (allow_plus && in.peek_punct('+')) {
      in.next_seen();
      auto b = bounds(in, true, d + 1);
      if (!b) return b.error();
      ty->kind = Type::Kind::TraitObject;
      ty->elem = TypePtr();
    }
    return finish();
  }
  // A path, a macro call, or a bound list that starts with a path.
  auto path_type = [&]() -> Expected<TypePtr> {
    auto p = path(in, false, d + 1);
    if (!p) return p.error();
    if (in.peek_punct('!') && !in.peek_puncts("!=") && in.peek_any_group(1)) {
      in.next_seen();
      in.next_tree();
      ty->kind = Type::Kind::Macro;
      return finish();
    }
    if (allow_plus && in.peek_punct('+')) {
      in.next_seen();
      auto b = bounds(in, true, d + 1);
      if (!b) return b.error();
      ty->kind = Type::Kind::TraitObject;
      return finish();
    }
    ty->kind = Type::Kind::Path;
    ty->path = move(*p);
    return finish();
  };
  const Token* t = in.peek_seen();
  // Most types are paths: an identifier that starts no other kind of type
  // goes there without the tests below.
  if (t->is_ident() && !starts_special_type(in.text(t))) return path_type();
  if (t->is_open(Delimiter::Parenthesis)) {
    const Token* g = t;
    in.next_seen();
    ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
    if (inner.empty()) {
      ty->kind = Type::Kind::Tuple;
      return finish();
    }
    bool trailing = false;
    while (!inner.empty()) {
      auto e = type(inner, true, d + 1);
      if (!e) return e.error();
      ty->elems.push_back(move(*e));
      trailing = false;
      if (inner.empty()) break;
      auto c = inner.parse_punct(',');
      if (!c) return c.error();
      trailing = true;
    }
    if (ty->elems.size() == 1 && !trailing) {
      ty->kind = Type::Kind::Paren;
      ty->elem = move(ty->elems[0]);
      ty->elems.clear();
      if (allow_plus && in.peek_punct('+')) {
        in.next_seen();
        auto b = bounds(in, true, d + 1);
        if (!b) return b.error();
        ty->kind = Type::Kind::TraitObject;
        ty->elem = TypePtr();
      }
    } else {
      ty->kind = Type::Kind::Tuple;
    }
    return finish();
  }
  if (t->is_open(Delimiter::Bracket)) {
    const Token* g = t;
    in.next_seen();
    ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
    auto e = type(inner, true, d + 1);
    if (!e) return e.error();
    ty->elem = move(*e);
    if (inner.empty()) {
      ty->kind = Type::Kind::Slice;
    } else {
      auto semi = inner.parse_punct(';');
      if (!semi) return semi.error();
      if (inner.empty()) return inner.expected("array length");
      ty->kind = Type::Kind::Array;  // the length is any expression
    }
    return finish();
  }
  if (t->is_punct('!')) {
    in.next_seen();
    ty->kind = Type::Kind::Never;
    return finish();
  }
  if (t->is_punct('*')) {
    in.next_seen();
    if (in.peek_word("mut")) ty->mut = true;
    else if (!in.peek_word("const")) return in.expected("`const` or `mut`");
    in.next_seen();
    auto e = type(in, false, d + 1);
    if (!e) return e.error();
    ty->kind = Type::Kind::Ptr;
    ty->elem = move(*e);
    return finish();
  }
  if (t->is_punct('&')) {
    in.next_seen();
    if (in.peek_lifetime()) ty->lifetime = *in.parse_lifetime();
    if (in.peek_word("mut")) {
      in.next_seen();
      ty->mut = true;
    }
    auto e = type(in, false, d + 1);
    if (!e) return e.error();
    ty->kind = Type::Kind::Reference;
    ty->elem = move(*e);
    return finish();
  }
  if (t->is_punct('<')) {
    // `<X as Trait>::Name` or `<X>::Name`.
    in.next_seen();
    auto q = type(in, true, d + 1);
    if (!q) return q.error();
    ty->qself = move(*q);
    if (in.peek_word("as")) {
      in.next_seen();
      auto p = path(in, false, d + 1);
      if (!p) return p.error();
      ty->path = move(*p);
    }
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    if (!in.peek_puncts("::")) return in.expected("`::`");
    while (in.peek_puncts("::")) {
      in.skip_puncts(2);
      const Token* id = in.peek_seen();
      if (!id || !id->is_ident()) return in.expected("identifier");
      PathSegment seg;
      seg.ident = in.next_seen();
      auto a = segment_args(in, seg, false, d);
      if (!a) return a.error();
      ty->path.segments.push_back(move(seg));
    }
    ty->path.tokens = in.since(start);
    ty->kind = Type::Kind::Path;
    return finish();
  }
  if (t->is_punct('?') || in.peek_lifetime()) {
    auto b = bounds(in, allow_plus, d + 1);
    if (!b) return b.error();
    ty->kind = Type::Kind::TraitObject;
    return finish();
  }
  if (in.is_word(t, "_")) {
    in.next_seen();
    ty->kind = Type::Kind::Infer;
    return finish();
  }
  if ((in.is_word(t, "dyn") || in.is_word(t, "impl")) && !in.peek_puncts("::") &&
      !(in.peek_seen(1) && in.peek_seen(1)->is_punct(':'))) {
    in.next_seen();
    auto b = bounds(in, allow_plus, d + 1);
    if (!b) return b.error();
    ty->kind = in.is_word(t, "dyn") ? Type::Kind::TraitObject : Type::Kind::ImplTrait;
    return finish();
  }
  if (in.is_word(t, "fn") || in.is_word(t, "unsafe") || in.is_word(t, "extern") || in.is_word(t, "safe") ||
      (in.is_word(t, "for") && in.peek_punct('<', 1))) {
    if (in.is_word(t, "for")) {
      // `for<'a> fn(..)` or a bare trait object `for<'a> Trait<'a>`.
      ParseStream f = in.fork();
      auto b = for_binder(f);
      if (!b) return b.error();
      if (!(f.peek_word("fn") || f.peek_word("unsafe") || f.peek_word("extern"))) {
        auto bs = bounds(in, allow_plus, d + 1);
        if (!bs) return bs.error();
        ty->kind = Type::Kind::TraitObject;
        return finish();
      }
    }
    auto f = bare_fn(in, d);
    if (!f) return f.error();
    ty->kind = Type::Kind::BareFn;
    return finish();
  }
  if (t->is_ident() || in.peek_puncts("::")) return path_type();
  return in.expected("type");
}

}  // namespace

Expected<TypePtr> parse_type(ParseStream& in) { return TypeParser{}.type(in, true, in.depth()); }
Expected<TypePtr> parse_type_no_bounds(ParseStream& in) { return TypeParser{}.type(in, false, in.depth()); }

Expected<Path> parse_expr_path(ParseStream& in) {
  TypeParser p;
  if (in.peek_punct('<')) {
    // A qualified path: parse it like a type path, then the rest expression-style.
    auto t = p.type(in, false, in.depth());
    if (!t) return t.error();
    if ((*t)->kind != Type::Kind::Path) return error_spanning((*t)->tokens, "expected path");
    return move((*t)->path);
  }
  return p.path(in, true, in.depth());
}

Status parse_turbofish(ParseStream& in) {
  if (!in.peek_puncts("::")) return Ok{};
  in.skip_puncts(2);
  if (!in.peek_punct('<')) return in.expected("`<`");
  PathSegment seg;
  return TypeParser{}.angle_args(in, seg, in.depth());
}

}  // namespace syntax
}  // namespace varrow
