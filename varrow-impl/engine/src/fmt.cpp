#include "fmt.hpp"

namespace varrow {

// Shorthand expansion is not written yet: a display attribute stays as parsed.
void expand_shorthand(Display&, const std::vector<Field>&) {}

}  // namespace varrow
