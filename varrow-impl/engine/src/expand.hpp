// The driver of one derive: parse, build the model, validate, generate; and
// the fallback output when any step fails.
#pragma once

#include <optional>

#include "ast.hpp"
#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

struct Outcome {
  TokenStream tokens;
  std::optional<Error> error;  // the error reported in `tokens`, if any
  bool parsed = false;         // the input was a struct, enum or union
};

// The whole derive on one item's tokens. Internal faults after parsing
// become an error plus the fallback; earlier ones propagate as InternalFault.
Outcome run_derive(const TokenStream& input);

TokenStream derive(const syntax::DeriveInput& item, std::optional<Error>* error_out = nullptr);
Expected<TokenStream> try_expand(const syntax::DeriveInput& item);
// The error as compile_error! followed by an empty error implementation and
// an unreachable display implementation, so the rest of the crate compiles.
TokenStream fallback(const syntax::DeriveInput& item, const Error& error);

TokenStream impl_struct(Struct input);
TokenStream impl_enum(Enum input);

}  // namespace varrow
