#include "valid.hpp"

namespace varrow {

// The rules on helper-attribute placement arrive with validation; until then
// every model that built is accepted.
Status validate(const Input&) { return Ok{}; }

}  // namespace varrow
