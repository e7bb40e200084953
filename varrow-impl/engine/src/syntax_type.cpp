// The syntax layer's types and paths: every type shape an item can hold.
#include "syntax_detail.hpp"

#include "messages.hpp"

namespace varrow {
namespace syntax {

// ---------------------------------------------------------------------------
// Types and paths

void TypePtr::emplace(Arena* arena) {
  VARROW_CHECK(!bits_);
  if (arena) bits_ = reinterpret_cast<std::uintptr_t>(new (arena->allocate(sizeof(Type), alignof(Type))) Type()) | kInArena;
  else bits_ = reinterpret_cast<std::uintptr_t>(new Type());
}

void TypePtr::reset() {
  if (!bits_) return;
  Type* t = get();
  if (bits_ & kInArena) t->~Type();
  else delete t;
  bits_ = 0;
}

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
  for (const Token* t = in.pos(); t < in.end(); ++t) {
    if (t->kind == Kind::Open) t += t->skip();  // to its Close
    else n += t->is_punct(',');
  }
  // The last tree ends the stream: one more element unless it is a comma.
  return n + (in.pos() < in.end() && !in.end()[-1].is_punct(',') ? 1 : 0);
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

// An identifier that starts a path type: not one of the words with which
// another type starts (`_`, `dyn T`, `impl T`, `fn()`, `unsafe fn()`,
// `extern "C" fn()`, `safe fn()`, `for<'a>`).
bool starts_path_type(const ParseStream& in, const Token* t) {
  if (!t->is_ident()) return false;
  const Str w = in.text(t);
  // By length, then first character: a path's words reach no memcmp.
  switch (w.size()) {
    case 1: return w[0] != '_';
    case 2: return !(w[0] == 'f' && w[1] == 'n');
    case 3: return !((w[0] == 'd' && w == "dyn") || (w[0] == 'f' && w == "for"));
    case 4: return !((w[0] == 'i' && w == "impl") || (w[0] == 's' && w == "safe"));
    case 6: return !((w[0] == 'u' && w == "unsafe") || (w[0] == 'e' && w == "extern"));
    default: return true;
  }
}

struct TypeParser {
  Arena* arena = nullptr;  // where the types and their lists go; the heap when null
  Expected<TypePtr> type(ParseStream& in, bool allow_plus, std::uint32_t d);
  // As type(), into `ty`, which is empty; on an error it may hold part of the type.
  Status fill(ParseStream& in, bool allow_plus, std::uint32_t d, TypePtr& ty);
  // Picks the shape of the type whose first tree is `raw`.
  Status shape(ParseStream& in, Type& t, const Token* raw, bool allow_plus, std::uint32_t d);
  // The shapes of a type, each filling `ty` from the tokens at `in`, whose
  // next token tree starts that shape.
  Status group(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d);
  Status path_or_macro(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d);
  Status paren_or_tuple(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d);
  Status slice_or_array(ParseStream& in, Type& ty, std::uint32_t d);
  Status pointer(ParseStream& in, Type& ty, std::uint32_t d);
  Status reference(ParseStream& in, Type& ty, std::uint32_t d);
  Status qualified_path(ParseStream& in, Type& ty, const Token* start, std::uint32_t d);
  Status fn_or_bounds(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d);
  Status plus_bounds(ParseStream& in, Type& ty, std::uint32_t d);
  Status bounds(ParseStream& in, bool allow_plus, std::uint32_t d);
  Status bound(ParseStream& in, std::uint32_t d);
  // `out` receives the path; a bound's path, which nothing reads, passes
  // null and its segments are never stored.
  Status path(ParseStream& in, Path* out, bool expr_style, std::uint32_t d);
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
      auto t = fill(in, true, d + 1, arg.ty);
      if (!t) return t;
      const Type& ty = *arg.ty;
      bool simple = ty.kind == Type::Kind::Path && !ty.qself && !ty.path.leading_colon && ty.path.segments.size() == 1;
      if (simple && in.peek_punct('=') && !in.peek_puncts("==")) {
        in.next_seen();
        arg.ty = TypePtr();  // only a type argument keeps its type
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
        arg.ty = TypePtr();
        arg.kind = GenericArgument::Kind::Constraint;
        auto b = bounds(in, true, d + 1);
        if (!b) return b;
      } else {
        arg.kind = GenericArgument::Kind::Type;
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
  // Most segments have no arguments: one look at the next token settles it.
  const Token* t = in.peek_seen();
  if (!t) return Ok{};
  if (t->is_punct(':')) {
    const Token* after = nullptr;
    if (in.peek_path_sep(&after) && after && after->is_punct('<')) {
      in.skip_puncts(2);
      return angle_args(in, seg, d);
    }
    return Ok{};
  }
  if (expr_style) return Ok{};
  if (t->is_punct('<')) {
    if (!in.peek_puncts("<=") && !in.peek_puncts("<<=")) return angle_args(in, seg, d);
    return Ok{};
  }
  if (t->is_open(Delimiter::Parenthesis)) {
    const Token* start = in.pos();
    seg.args = PathSegment::Args::Paren;
    in.next_seen();
    auto r = return_type(in, d);
    if (!r) return r;
    seg.arg_tokens = in.since(start);
  }
  return Ok{};
}

// A word that may name a path segment: no keyword but the four that
// name a module or type.
bool is_segment_word(Str w) {
  // Of the keywords only `Self` starts with a capital, and it may: most
  // type names need no keyword test.
  if (!w.empty() && w[0] >= 'A' && w[0] <= 'Z') return true;
  return !is_keyword(w) || w == "self" || w == "super" || w == "crate";
}

Status TypeParser::path(ParseStream& in, Path* out, bool expr_style, std::uint32_t d) {
  if (d > kMaxDepth) return too_deep(in);
  if (out) out->segments.reserve_in(arena, count_segments(in));
  const Token* start = in.pos();
  const Token* id = in.peek_seen();
  if (id && id->is_punct(':') && in.peek_path_sep()) {
    if (out) out->leading_colon = true;
    in.skip_puncts(2);
    id = in.peek_seen();
  }
  PathSegment unkept;
  const Token* after = nullptr;
  while (true) {
    if (!id || !id->is_ident() || !is_segment_word(in.text(id))) return in.expected("identifier");
    // Filled in place: on an error the whole path is dropped.
    PathSegment& seg = out ? out->segments.emplace_back() : unkept;
    if (in.pos() == id) {
      seg.ident = id;
      in.skip_to(id + 1);
    } else {
      seg.ident = in.next_seen();
    }
    // Written out, `::name` is the next segment, read without peeking.
    const Token* t = in.pos();
    if (in.end() - t >= 3 && t[0].is_punct(':') && t[0].joint() && t[1].is_punct(':') && t[2].is_ident()) {
      in.skip_to(t + 2);
      id = t + 2;
      continue;
    }
    // What follows, as segment_args reads it, with `::` tested once: its
    // arguments `::<..>`, the next segment, or neither.
    t = in.peek_seen();
    bool sep = t && t->is_punct(':') && in.peek_path_sep(&after);
    if ((sep && after && after->is_punct('<')) ||
        (!sep && t && (t->is_punct('<') || t->is_open(Delimiter::Parenthesis)))) {
      auto a = segment_args(in, seg, expr_style, d);
      if (!a) return a;
      t = in.peek_seen();
      sep = t && t->is_punct(':') && in.peek_path_sep(&after);
    }
    if (sep && after && after->is_ident()) {
      in.skip_puncts(2);
      id = after;
      continue;
    }
    break;
  }
  if (out) out->tokens = in.since(start);
  return Ok{};
}

Status TypeParser::bound(ParseStream& in, std::uint32_t d) {
  const Token* t = in.peek_seen();
  // A lifetime starts with `'`, or is an invisible group (`$l:lifetime`).
  if (t && (t->is_punct('\'') || t->is_open(Delimiter::None)) && in.peek_lifetime()) {
    (void)in.parse_lifetime();
    return Ok{};
  }
  if (t && t->is_open(Delimiter::Parenthesis)) {
    in.next_seen();
    return Ok{};
  }
  if (t && in.is_word(t, "use") && in.peek_punct('<', 1)) {
    in.next_seen();
    in.next_seen();
    skip_angled(in, [](const Token* t) { return t->is_punct('>'); });
    auto gt = in.parse_punct('>');
    if (!gt) return gt.error();
    return Ok{};
  }
  // Modifiers: `?`, `~const`, `[const]`, `const`, `async`, `!`, `for<..>`.
  while (const Token* m = in.peek_seen()) {
    if (m->is_punct('?') || m->is_punct('!')) in.next_seen();
    else if (m->is_punct('~') && in.peek_word("const", 1)) in.skip_puncts(2);
    else if (m->is_open(Delimiter::Bracket)) in.next_seen();
    else if (in.is_word(m, "const") || in.is_word(m, "async")) in.next_seen();
    else if (in.is_word(m, "for") && in.peek_punct('<', 1)) {
      auto b = for_binder(in);
      if (!b) return b;
    } else break;
  }
  return path(in, nullptr, false, d + 1);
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

// `+ Bound ...` after a type that can start a bound list (a path, a
// parenthesised or grouped type): the whole is a trait object.
Status TypeParser::plus_bounds(ParseStream& in, Type& ty, std::uint32_t d) {
  in.next_seen();
  auto b = bounds(in, true, d + 1);
  if (!b) return b;
  ty.kind = Type::Kind::TraitObject;
  ty.elem = TypePtr();
  return Ok{};
}

// An invisible group from a macro's `$t:ty`: the type inside, kept whole.
// What does not parse in it stays unparsed; the compiler has read it already.
Status TypeParser::group(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d) {
  const Token* raw = in.next_tree();
  ParseStream inner = in.nested(raw + 1, raw + raw->skip(), close_span(raw));
  ty.kind = Type::Kind::Group;
  auto e = type(inner, true, d + 1);
  if (e && inner.empty()) ty.elem = move(*e);
  if (allow_plus && in.peek_punct('+')) return plus_bounds(in, ty, d);
  return Ok{};
}

// A path, a macro call, or a bound list that starts with a path.
Status TypeParser::path_or_macro(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d) {
  auto p = path(in, &ty.path, false, d + 1);
  if (!p) return p;
  // Only a path type keeps its path.
  const Token* t = in.peek_seen();
  if (t && t->is_punct('!') && !in.peek_puncts("!=") && in.peek_any_group(1)) {
    ty.path = Path();
    in.next_seen();
    in.next_tree();
    ty.kind = Type::Kind::Macro;
    return Ok{};
  }
  if (allow_plus && t && t->is_punct('+')) {
    ty.path = Path();
    return plus_bounds(in, ty, d);
  }
  ty.kind = Type::Kind::Path;
  return Ok{};
}

// `()`, `(T)`, `(T,)`, `(T, U)`; `(Trait) + Other` is a trait object.
Status TypeParser::paren_or_tuple(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d) {
  const Token* g = in.next_seen();
  ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
  ty.kind = Type::Kind::Tuple;
  bool trailing = false;
  while (!inner.empty()) {
    auto e = fill(inner, true, d + 1, ty.elems.emplace_back());
    if (!e) return e;
    trailing = false;
    if (inner.empty()) break;
    auto c = inner.parse_punct(',');
    if (!c) return c.error();
    trailing = true;
  }
  if (ty.elems.size() != 1 || trailing) return Ok{};
  ty.kind = Type::Kind::Paren;
  ty.elem = move(ty.elems[0]);
  ty.elems.clear();
  if (allow_plus && in.peek_punct('+')) return plus_bounds(in, ty, d);
  return Ok{};
}

// `[T]`, or `[T; N]` with any expression for N.
Status TypeParser::slice_or_array(ParseStream& in, Type& ty, std::uint32_t d) {
  const Token* g = in.next_seen();
  ParseStream inner = in.nested(g + 1, g + g->skip(), close_span(g));
  auto e = fill(inner, true, d + 1, ty.elem);
  if (!e) return e;
  ty.kind = Type::Kind::Slice;
  if (inner.empty()) return Ok{};
  auto semi = inner.parse_punct(';');
  if (!semi) return semi.error();
  if (inner.empty()) return inner.expected("array length");
  ty.kind = Type::Kind::Array;
  return Ok{};
}

// `*const T`, `*mut T`.
Status TypeParser::pointer(ParseStream& in, Type& ty, std::uint32_t d) {
  in.next_seen();
  if (in.peek_word("mut")) ty.mut = true;
  else if (!in.peek_word("const")) return in.expected("`const` or `mut`");
  in.next_seen();
  auto e = fill(in, false, d + 1, ty.elem);
  if (!e) return e;
  ty.kind = Type::Kind::Ptr;
  return Ok{};
}

// `&T`, `&'a mut T`.
Status TypeParser::reference(ParseStream& in, Type& ty, std::uint32_t d) {
  in.next_seen();
  if (in.peek_lifetime()) ty.lifetime = *in.parse_lifetime();
  if (in.peek_word("mut")) {
    in.next_seen();
    ty.mut = true;
  }
  auto e = fill(in, false, d + 1, ty.elem);
  if (!e) return e;
  ty.kind = Type::Kind::Reference;
  return Ok{};
}

// `<X as Trait>::Name` or `<X>::Name`.
Status TypeParser::qualified_path(ParseStream& in, Type& ty, const Token* start, std::uint32_t d) {
  in.next_seen();
  auto q = fill(in, true, d + 1, ty.qself);
  if (!q) return q;
  if (in.peek_word("as")) {
    in.next_seen();
    auto p = path(in, &ty.path, false, d + 1);
    if (!p) return p;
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
    if (!a) return a;
    ty.path.segments.push_back(move(seg));
  }
  ty.path.tokens = in.since(start);
  ty.kind = Type::Kind::Path;
  return Ok{};
}

// `fn(..)` with its qualifiers, `for<'a> fn(..)`, or a bare trait object
// `for<'a> Trait<'a>`.
Status TypeParser::fn_or_bounds(ParseStream& in, Type& ty, bool allow_plus, std::uint32_t d) {
  if (in.is_word(in.peek_seen(), "for")) {
    ParseStream f = in.fork();
    auto b = for_binder(f);
    if (!b) return b;
    if (!(f.peek_word("fn") || f.peek_word("unsafe") || f.peek_word("extern"))) {
      auto bs = bounds(in, allow_plus, d + 1);
      if (!bs) return bs;
      ty.kind = Type::Kind::TraitObject;
      return Ok{};
    }
  }
  auto f = bare_fn(in, d);
  if (!f) return f;
  ty.kind = Type::Kind::BareFn;
  return Ok{};
}

Status TypeParser::shape(ParseStream& in, Type& t, const Token* raw, bool allow_plus, std::uint32_t d) {
  const Token* n = in.peek_seen();
  if (raw->is_open(Delimiter::None) && !grouped_lifetime(raw)) return group(in, t, allow_plus, d);
  // Most types are paths: an identifier that starts no other kind of type
  // goes there without the tests below.
  if (starts_path_type(in, n)) return path_or_macro(in, t, allow_plus, d);
  if (n->is_open(Delimiter::Parenthesis)) return paren_or_tuple(in, t, allow_plus, d);
  if (n->is_open(Delimiter::Bracket)) return slice_or_array(in, t, d);
  if (n->is_punct('!')) {
    in.next_seen();
    t.kind = Type::Kind::Never;
    return Ok{};
  }
  if (n->is_punct('*')) return pointer(in, t, d);
  if (n->is_punct('&')) return reference(in, t, d);
  if (n->is_punct('<')) return qualified_path(in, t, raw, d);
  if (n->is_punct('?') || in.peek_lifetime()) {
    auto b = bounds(in, allow_plus, d + 1);
    t.kind = Type::Kind::TraitObject;
    return b;
  }
  if (in.is_word(n, "_")) {
    in.next_seen();
    t.kind = Type::Kind::Infer;
    return Ok{};
  }
  if ((in.is_word(n, "dyn") || in.is_word(n, "impl")) && !in.peek_puncts("::") &&
      !(in.peek_seen(1) && in.peek_seen(1)->is_punct(':'))) {
    in.next_seen();
    auto b = bounds(in, allow_plus, d + 1);
    t.kind = in.is_word(n, "dyn") ? Type::Kind::TraitObject : Type::Kind::ImplTrait;
    return b;
  }
  if (in.is_word(n, "fn") || in.is_word(n, "unsafe") || in.is_word(n, "extern") || in.is_word(n, "safe") ||
      (in.is_word(n, "for") && in.peek_punct('<', 1))) {
    return fn_or_bounds(in, t, allow_plus, d);
  }
  if (n->is_ident() || in.peek_puncts("::")) return path_or_macro(in, t, allow_plus, d);
  return in.expected("type");
}

Status TypeParser::fill(ParseStream& in, bool allow_plus, std::uint32_t d, TypePtr& ty) {
  if (d > kMaxDepth) return too_deep(in);
  const Token* raw = in.peek();
  if (!raw) return in.expected("type");
  ty.emplace(arena);
  // Most types are paths written out: an identifier that starts no other
  // kind of type (as shape() tells).
  auto done = starts_path_type(in, raw) ? path_or_macro(in, *ty, allow_plus, d) : shape(in, *ty, raw, allow_plus, d);
  if (!done) return done;
  ty->tokens = in.since(raw);
  return Ok{};
}

Expected<TypePtr> TypeParser::type(ParseStream& in, bool allow_plus, std::uint32_t d) {
  TypePtr ty;
  auto ok = fill(in, allow_plus, d, ty);
  if (!ok) return ok.error();
  return ty;
}

}  // namespace

Expected<TypePtr> parse_type(ParseStream& in) { return TypeParser{}.type(in, true, in.depth()); }
Status parse_type_in(ParseStream& in, Arena& arena, TypePtr& out) {
  return TypeParser{&arena}.fill(in, true, in.depth(), out);
}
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
  Path path;
  auto ok = p.path(in, &path, true, in.depth());
  if (!ok) return ok.error();
  return path;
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
