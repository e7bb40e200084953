// The span of a field member, where generated tokens naming the field go.
#pragma once

#include "ast.hpp"

namespace varrow {

// A positional member's stored span, or a named member's identifier span.
inline Span member_span(const Member& m) { return m.span; }

}  // namespace varrow
