// Format strings of display attributes: field shorthand expansion.
#pragma once

#include <vector>

#include "attr.hpp"

namespace varrow {

struct Field;

// Rewrites field references in the format string (`{name}`, `{0:?}`) into
// named arguments bound to the fields.
void expand_shorthand(Display& display, const std::vector<Field>& fields);

}  // namespace varrow
