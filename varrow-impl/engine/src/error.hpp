// Errors as values, the engine's one kind of failure: every fallible step
// returns its result or an Error (see Expected in base.hpp), and the first
// one ends the expansion.
#pragma once

#include "base.hpp"
#include "token.hpp"

namespace varrow {

// One error: a fixed message and the first and last span of the node it is
// about. The compiler underlines from the first to the last.
struct Error {
  String message;
  Span first, last;

  // `::core::compile_error! { "message" }`, the path and `!` at `first`,
  // the braces and the literal at `last`.
  void to_compile_error(TokenStream& out) const;
};

Error error_at(Span s, Str message);
Error error_spanning(TokenRange node, Str message);

}  // namespace varrow
