// Validation of a built model: the rules generated code depends on.
#pragma once

#include "ast.hpp"

namespace varrow {

Status validate(const Input& input);

}  // namespace varrow
