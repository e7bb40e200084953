#include "generics.hpp"

#include <algorithm>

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

}  // namespace varrow
