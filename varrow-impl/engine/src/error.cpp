// Errors as values: the compile error an Error becomes.
#include "error.hpp"

#include "syntax.hpp"

namespace varrow {

void Error::to_compile_error(TokenStream& out) const {
  out.puncts("::", first);
  out.ident("core", first);
  out.puncts("::", first);
  out.ident("compile_error", first);
  out.punct('!', Spacing::Alone, first);
  // Braces let the macro call stand as an item without a `;`, so fallback() can append its impls
  // right after it.
  std::size_t g = out.open(Delimiter::Brace, last);
  out.literal(make_lit_str(message), last);
  out.close(g);
}

// With both ends at `s`, the whole compile_error call lands on one span.
Error error_at(Span s, Str message) { return Error{message, s, s}; }

// Keeps the two end spans, not the range itself.
Error error_spanning(TokenRange node, Str message) {
  return Error{message, range_first_span(node), range_last_span(node)};
}

}  // namespace varrow
