// Format strings of display attributes: a walker over a format string's
// value, the named arguments a display attribute already passes, and the
// record of what the derive does with the placeholders.
#pragma once

#include "attr.hpp"
#include "base.hpp"
#include "syntax.hpp"

namespace varrow {

// The explicitly named format arguments of one display attribute.
struct FmtArguments {
  NameSet named;  // identifiers as written (`r#type` is not `type`)
};

// The names of the arguments written `name = value` in the argument tokens
// after a format literal (`, a = 1, b`). Never fails and consumes the whole
// stream: when the arguments cannot be read one expression at a time, every
// top-level `, name =` counts.
FmtArguments explicit_named_args(ParseStream& in);
// The exact reading: `,`, an optional `name =`, one expression, again and
// again. Fails on a missing comma or an expression it cannot step over.
Expected<FmtArguments> try_explicit_named_args(ParseStream& in);
// The lenient reading: every `, name =` at the top level (`==` excluded);
// nothing inside groups is examined.
FmtArguments fallback_explicit_named_args(ParseStream& in);
// Whether a full expression parser is available: true when `{ trait Trait {} }`
// parses as a block expression.
bool is_parser_full();

// The run of ASCII digits at the front of `cursor`, which moves past it.
Str take_int(Str& cursor);
// The identifier at the front of `cursor` (`r#` kept), which moves past it:
// an optional `r#`, then ASCII letters, digits and `_`. Nothing when that
// text is no identifier: empty, starting with a digit, or a raw prefix on a
// word that cannot be raw (`r#`, `r#1`, `r#self`, `r#_`).
Optional<Str> take_ident(Str& cursor);

// ---------------------------------------------------------------------------
// Walking a format string

// One `{...}` of a format string, by offsets into its value.
struct FmtPlaceholder {
  // What it names: the next argument (`{}`, `{:?}`), a positional one
  // (`{0}`) or one by name (`{x}`, `{r#type}`).
  enum class Arg : std::uint8_t { Next, Index, Name };
  Arg arg = Arg::Next;
  std::uint32_t index = 0;  // Index: its value
  std::size_t open = 0;     // the `{`
  Str text;                 // the argument as written (`007`, `r#type`); empty for Next
  // The formatting options: what follows the argument up to the first `}`
  // (`:>8.3?`); the rest of the string when no `}` follows.
  Str options;
  std::size_t end = Str::npos;  // that `}`, or npos
};

// Receives the pieces of a format string in order.
class FmtHandler {
 public:
  // A run of literal text, `{{` and `}}` as written; never empty.
  virtual void on_text(Str run) = 0;
  // A placeholder; returning false ends the walk there.
  virtual bool on_placeholder(const FmtPlaceholder& p) = 0;
  // The string stops being well-formed at `at` (a `{`): a `{` at the very
  // end, an index beyond 32 bits, or an argument that is no identifier
  // (`{r#}`, `{r#self}`). Nothing is reported after it.
  virtual void on_malformed(std::size_t at) = 0;

 protected:
  ~FmtHandler() = default;
};

// Reports the pieces of `value`, a format string's value, to `h`. After a
// placeholder the walk goes on past its `}`; when there is none, or its
// options hold a `{` (a fill character, `{x:{<5}`), it goes on right after
// the argument, and what follows is read as text again. Linear in the size
// of `value`.
void walk_format(Str value, FmtHandler& h);

// ---------------------------------------------------------------------------
// What the derive does with a format string

// How the fields of a struct or variant are found by the placeholders that
// name them: by name (the last field of a name wins) or by index.
class FieldsByMember {
 public:
  static constexpr std::uint32_t kNone = NameSet::npos;

  // For `count` fields, added next in their order.
  explicit FieldsByMember(std::size_t count);
  // The next field: named `name`, or positional (`name` empty) at `index`;
  // its binding lives at `binding`.
  void add(Str name, std::uint32_t index, Span binding);
  [[nodiscard]] std::uint32_t named(Str name) const;
  [[nodiscard]] std::uint32_t positional(std::uint32_t index) const;
  [[nodiscard]] Span binding(std::uint32_t field) const { return Span{words()[field]}; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  // The fields of most structs and variants have room here.
  static constexpr std::size_t kFew = 8;
  // Three runs of `count_` words: by field, its binding's span; by
  // positional index, its field; by index in names_, its field.
  [[nodiscard]] const std::uint32_t* words() const { return more_.empty() ? few_ : more_.data(); }

  NameSet names_;
  std::uint32_t count_;
  std::uint32_t size_ = 0;
  std::uint32_t few_[3 * kFew];
  Vec<std::uint32_t> more_;
};

// Fills in the record of `display` (see Display): how its `.name` and `.0`
// shorthands resolve, which placeholders name fields or new arguments and
// how those are passed, the trait each field is formatted with, and whether
// formatting is needed. The spans the arguments need are made in `spans`,
// in the order their tokens come. A format string that is not a plain
// string literal, or that is malformed, is written as it is, for the
// compiler to report.
void record_format(Display& display, const FieldsByMember& fields, SpanTable& spans);

}  // namespace varrow
