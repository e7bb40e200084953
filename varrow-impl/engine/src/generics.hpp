// Type parameters in scope, and where-clause bounds inferred for generated
// implementations.
#pragma once

#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

// The names of an item's type parameters (lifetimes and consts excluded).
class ParamsInScope {
 public:
  // `pool` holds the text of the item's tokens.
  ParamsInScope(const TextPool& pool, const syntax::Generics& generics);
  [[nodiscard]] const TextPool& pool() const { return *pool_; }
  // Whether the type mentions one of the parameters, looking through path
  // arguments only (not references, tuples, arrays, qualified selves...).
  [[nodiscard]] bool intersects(const syntax::Type& ty) const;
  [[nodiscard]] bool contains(Str name) const;

 private:
  const TextPool* pool_;
  Vec<Str> names_;
};

void crawl(const ParamsInScope& scope, const syntax::Type& ty, bool& found);

// Bounds that generated implementations need, one predicate per bounded type
// (by its printed form), bounds in first-insertion order, each once.
class InferredBounds {
 public:
  void insert(const TokenStream& ty, const TokenStream& bound);
  // The item's where clause with one predicate per bounded type appended.
  [[nodiscard]] syntax::WhereClause augment_where_clause(const syntax::Generics& generics) const;

 private:
  struct Entry {
    String key;
    std::uint64_t hash = 0;
    TokenStream ty;
    Vec<String> printed;  // the bounds recorded, printed
    TokenStream bounds;                // `bound + bound + ...`
  };
  Vec<Entry> entries_;  // in first-insertion order
};

}  // namespace varrow
