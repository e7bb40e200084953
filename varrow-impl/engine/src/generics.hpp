// Type parameters in scope, and where-clause bounds inferred for generated
// implementations.
#pragma once

#include <string_view>
#include <vector>

#include "syntax.hpp"

namespace varrow {

// The names of an item's type parameters (lifetimes and consts excluded).
class ParamsInScope {
 public:
  explicit ParamsInScope(const syntax::Generics& generics);
  // Whether the type mentions one of the parameters, looking through path
  // arguments only (not references, tuples, arrays, qualified selves...).
  [[nodiscard]] bool intersects(const syntax::Type& ty) const;
  [[nodiscard]] bool contains(std::string_view name) const;

 private:
  std::vector<std::string_view> names_;
};

void crawl(const ParamsInScope& scope, const syntax::Type& ty, bool& found);

}  // namespace varrow
