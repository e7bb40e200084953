#include "generics.hpp"

#include "printer.hpp"

namespace varrow {

ParamsInScope::ParamsInScope(const TextPool& pool, const syntax::Generics& generics) : pool_(&pool) {
  for (const syntax::GenericParam& p : generics.params)
    if (p.kind == syntax::GenericParam::Kind::Type) names_.push_back(pool.text(*p.ident));
}

bool ParamsInScope::contains(Str name) const {
  for (const auto& n : names_)
    if (n == name) return true;
  return false;
}

bool ParamsInScope::intersects(const syntax::Type& ty) const {
  if (names_.empty()) return false;  // most items have no type parameter
  bool found = false;
  crawl(*this, ty, found);
  return found;
}

void crawl(const ParamsInScope& scope, const syntax::Type& grouped, bool& found) {
  const syntax::Type& ty = syntax::ungrouped(grouped);
  if (ty.kind != syntax::Type::Kind::Path) return;
  // In `<T as Trait>::Out` the self type isn't searched, though angle arguments in the path's
  // segments still are. For `Vec<Option<T>>` the walk goes through Vec and Option to T, which
  // matches.
  if (!ty.qself) {
    if (const Token* id = ty.path.as_ident(); id && scope.contains(scope.pool().text(*id))) found = true;
  }
  // Types nest no deeper than the parser allows, so this recursion is bounded.
  for (const syntax::PathSegment& seg : ty.path.segments) {
    if (seg.args != syntax::PathSegment::Args::Angle) continue;
    for (const syntax::GenericArgument& arg : seg.angle)
      if (arg.kind == syntax::GenericArgument::Kind::Type && arg.ty) crawl(scope, *arg.ty, found);
  }
}

namespace {

std::uint64_t fnv1a(Str s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  String key = print(ty);
  std::uint64_t hash = fnv1a(key);
  Entry* entry = nullptr;
  for (Entry& e : entries_) {
    // The hash only spares string comparisons; the key decides, so types whose hashes collide stay
    // apart.
    if (e.hash == hash && e.key == key) {
      entry = &e;
      break;
    }
  }
  if (!entry) {
    entries_.push_back(Entry{move(key), hash, ty, {}, {}});
    entry = &entries_.back();
  }
  Entry* it = entry;
  String printed = print(bound);
  // Inserting `Debug`, `Display`, `Debug` for `T` leaves `Debug + Display`: the third call returns
  // before a `+` is written.
  for (const String& p : it->printed)
    if (p == printed) return;
  it->printed.push_back(move(printed));
  if (!it->bounds.empty()) it->bounds.punct('+');
  it->bounds.append(bound);
}

syntax::WhereClause InferredBounds::augment_where_clause(const syntax::Generics& generics) const {
  syntax::WhereClause w = generics.where_clause;
  for (const Entry& e : entries_) {
    VARROW_CHECK(!e.bounds.empty());
    TokenStream predicate = e.ty;
    predicate.punct(':');
    predicate.append(e.bounds);
    w.push(move(predicate));
  }
  return w;
}

}  // namespace varrow
