// Every message the derive shows a user, declared once. Code and tests name
// a message by its id (`msg(Msg::DuplicateFrom)`), and the README's table of
// error messages lists exactly these texts (messages_test checks it).
//
// A message with a variable part writes it as one `{name}`, which
// `msg(id, value)` fills in:
//   {attr}    the path of the attribute; the derive reads the arguments of
//             `#[error]` only, so users always read `error` here
//   {detail}  what broke inside the engine
// The README shows `{attr}` as `error` and `{detail}` as `...`.
//
// Families built elsewhere, not declared here:
// - The parser's expectations: "expected X" at the next token, "unexpected
//   end of input, expected X" at the end of a group, where X names what the
//   grammar looked for ("identifier", "`,`", "one of: `struct`, `enum`,
//   `union`"). ParseStream::expected and Lookahead::error build them in
//   syntax.cpp. Users meet the two that the `#[error(...)]` attribute gives,
//   listed in VARROW_COMPOSED_MESSAGES so that tests and the README name
//   them; the others are about items rustc refuses before any derive runs,
//   and show in varrow-expand.
// - The expression scanner's verdicts ("unsupported expression" in
//   scan_expr.cpp, "expected path" from parse_expr_path in syntax.cpp, and the
//   parser's expectations on the way). Only fmt's exact reading of named
//   arguments asks the scanner, and on a failure it falls back to the lenient
//   reading, so no user sees them.
// - The lexer's messages (lexer.cpp). Only varrow-expand and the tests lex
//   user text; inside the compiler the lexer reads the derive's own templates.
// - The details of an internal error: the failed VARROW_CHECK (base.cpp),
//   "out of memory", and the wire decoder's reasons (abi.cpp), which the Rust
//   shell prints after the same "varrow internal error: " (wire.rs).
#pragma once

#include "base.hpp"

namespace varrow {

// X(id, text): the messages the engine's code spells.
#define VARROW_MESSAGES(X)                                                                                          \
  /* ast */                                                                                                         \
  X(UnionNotSupported, "union as errors are not supported")                                                         \
  /* syntax: attributes, indices, depth */                                                                          \
  X(ExpectedArguments, "expected attribute arguments in parentheses: #[{attr}(...)]")                               \
  X(ExpectedParentheses, "expected parentheses: #[{attr}(...)]")                                                    \
  X(UnexpectedToken, "unexpected token")                                                                            \
  X(UnexpectedTokenInAttribute, "unexpected token in attribute")                                                    \
  X(ExpectedUnsuffixedInteger, "expected unsuffixed integer")                                                       \
  X(NumberTooLarge, "number too large to fit in target type")                                                       \
  X(NestedTooDeeply, "item is nested too deeply for #[derive(Error)]")                                              \
  /* attr */                                                                                                        \
  X(DuplicateSource, "duplicate #[source] attribute")                                                               \
  X(DuplicateBacktrace, "duplicate #[backtrace] attribute")                                                         \
  X(DuplicateFrom, "duplicate #[from] attribute")                                                                   \
  X(DuplicateTransparent, "duplicate #[error(transparent)] attribute")                                              \
  X(DuplicateDisplay, "only one #[error(...)] attribute is allowed")                                                \
  /* valid */                                                                                                       \
  X(FromNotExpectedHere, "not expected here; the #[from] attribute belongs on a specific field")                    \
  X(SourceNotExpectedHere, "not expected here; the #[source] attribute belongs on a specific field")                \
  X(BacktraceNotExpectedHere, "not expected here; the #[backtrace] attribute belongs on a specific field")          \
  X(DisplayNotExpectedHere,                                                                                         \
    "not expected here; the #[error(...)] attribute belongs on top of a struct or an enum variant")                 \
  X(TransparentWithDisplay, "cannot have both #[error(transparent)] and a display attribute")                       \
  X(TransparentNeedsOneField, "#[error(transparent)] requires exactly one field")                                   \
  X(TransparentStructSource, "transparent error struct can't contain #[source]")                                    \
  X(TransparentVariantSource, "transparent variant can't contain #[source]")                                        \
  X(TransparentOnField,                                                                                             \
    "#[error(transparent)] needs to go outside the enum or struct, not on an individual field")                     \
  X(MissingDisplay, "missing #[error(\"...\")] display attribute")                                                  \
  X(FromNotOnSource, "#[from] is only supported on the source field, not any other field")                          \
  X(FromWithOtherFields, "deriving From requires no fields other than source and backtrace")                        \
  X(FromSameType, "cannot derive From because another variant has the same source type")                            \
  X(NonStaticSource,                                                                                                \
    "non-static lifetimes are not allowed in the source of an error, because std::error::Error requires the "       \
    "source is dyn Error + 'static")                                                                                \
  /* abi, expand */                                                                                                 \
  X(InternalError, "varrow internal error: {detail}")

// X(id, text): the messages that Lookahead::error composes for
// `#[error(...)]` from the names it looked for (`string literal`,
// `transparent`); attr_test pins that it composes exactly these.
#define VARROW_COMPOSED_MESSAGES(X)                                                                                 \
  X(ExpectedFormatOrTransparent, "expected string literal or `transparent`")                                        \
  X(EndExpectedFormatOrTransparent, "unexpected end of input, expected string literal or `transparent`")

enum class Msg : std::uint8_t {
#define VARROW_MESSAGE_ID(id, text) id,
  VARROW_MESSAGES(VARROW_MESSAGE_ID) VARROW_COMPOSED_MESSAGES(VARROW_MESSAGE_ID)
#undef VARROW_MESSAGE_ID
};

inline constexpr Str kMessageTexts[] = {
#define VARROW_MESSAGE_TEXT(id, text) text,
    VARROW_MESSAGES(VARROW_MESSAGE_TEXT) VARROW_COMPOSED_MESSAGES(VARROW_MESSAGE_TEXT)
#undef VARROW_MESSAGE_TEXT
};
inline constexpr std::size_t kMessageCount = sizeof(kMessageTexts) / sizeof(kMessageTexts[0]);

// The text of a message, as declared.
constexpr Str msg(Msg id) { return kMessageTexts[static_cast<std::size_t>(id)]; }

// The text of a message with its `{name}` replaced by `value`.
inline String msg(Msg id, Str value) {
  const Str text = msg(id);
  const std::size_t open = text.find('{'), close = text.find('}', open);
  VARROW_CHECK(close != Str::npos);
  return cat({text.substr(0, open), value, text.substr(close + 1)});
}

}  // namespace varrow
