#include "generics.hpp"

#include <algorithm>

#include "printer.hpp"

namespace varrow {

ParamsInScope::ParamsInScope(const syntax::Generics& generics) {
  for (const syntax::GenericParam& p : generics.params)
    if (p.kind == syntax::GenericParam::Kind::Type) names_.push_back(p.ident->text);
}

bool ParamsInScope::contains(std::string_view name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool ParamsInScope::intersects(const syntax::Type& ty) const {
  bool found = false;
  crawl(*this, ty, found);
  return found;
}

void crawl(const ParamsInScope& scope, const syntax::Type& ty, bool& found) {
  if (ty.kind != syntax::Type::Kind::Path) return;
  if (!ty.qself) {
    if (const Token* id = ty.path.as_ident(); id && scope.contains(id->text)) found = true;
  }
  // Types nest no deeper than the parser allows, so this recursion is bounded.
  for (const syntax::PathSegment& seg : ty.path.segments) {
    if (seg.args != syntax::PathSegment::Args::Angle) continue;
    for (const syntax::GenericArgument& arg : seg.angle)
      if (arg.kind == syntax::GenericArgument::Kind::Type && arg.ty) crawl(scope, *arg.ty, found);
  }
}

namespace {

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

void InferredBounds::insert(const TokenStream& ty, const TokenStream& bound) {
  std::string key = print(ty);
  std::uint64_t hash = fnv1a(key);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.hash == hash && e.key == key; });
  if (it == entries_.end()) {
    entries_.push_back(Entry{std::move(key), hash, ty, {}, {}});
    it = entries_.end() - 1;
  }
  std::string printed = print(bound);
  if (std::find(it->printed.begin(), it->printed.end(), printed) != it->printed.end()) return;
  it->printed.push_back(std::move(printed));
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
    w.push(std::move(predicate));
  }
  return w;
}

}  // namespace varrow
