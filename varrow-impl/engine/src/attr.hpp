// Helper attributes: collection of `#[error]`, `#[source]`, `#[backtrace]`
// and `#[from]` on one element, the arguments of `#[error(...)]`, and the
// record of what the derive makes of a display attribute.
#pragma once

#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

// The formatting trait a placeholder selects; declaration order is the order.
enum class Trait : std::uint8_t { Debug, Display, Octal, LowerHex, UpperHex, Pointer, Binary, LowerExp, UpperExp };

struct FieldTrait {
  std::uint32_t field = 0;
  Trait trait = Trait::Display;
  friend bool operator==(const FieldTrait&, const FieldTrait&) = default;
  // By field, then by trait.
  friend bool operator<(const FieldTrait& a, const FieldTrait& b) {
    return a.field != b.field ? a.field < b.field : a.trait < b.trait;
  }
};

// A placeholder whose argument the derive renames: `{name}`, or `{0}`
// naming field 0. Offsets are into Display::value.
struct FmtArg {
  static constexpr std::uint32_t kNoField = UINT32_MAX;
  std::uint32_t begin = 0, end = 0;  // the argument as written: `name`, `0`, `r#type`
  std::uint32_t field = kNoField;    // the field it names, if any
  Trait trait = Trait::Display;      // a field's: the trait the options select
  bool positional = false;           // `{0}`: the value is the binding `_0`, else the name as written
  bool passed = false;               // the first use of a name not yet passed: `, name = value` follows
  bool as_display = false;           // passed, a field without options: `value.as_display()`
  Span value_span;                   // passed: at the literal, resolving names at the field's binding
};

// One `#[error("format", args...)]`: the attribute as written, and what the
// model records about it for the struct or variant it applies to (see
// record_format).
struct Display {
  const syntax::Attribute* attr = nullptr;
  Token format;      // the string literal, as written
  TokenStream args;  // after the literal; starts with `,` when not empty. Its pool holds `format`'s text.
  // Where `args` holds the binding a `.name`, `.0` or `.0.1` shorthand
  // became (`name`, `_0`): indices of those identifiers, in order.
  Vec<std::uint32_t> shorthands;

  // The span each shorthand's binding takes, in the order of `shorthands`:
  // its own, or one resolving at its field's binding.
  Vec<Span> shorthand_spans;
  Str value;             // rewritten: the literal's value, in the pool of `args`
  Vec<FmtArg> fmt_args;  // rewritten: in order
  // The format is a plain string literal and well-formed: it is written
  // anew from `value`, each of `fmt_args` renamed. Else it is written as it is.
  bool rewritten = false;
  bool needs_formatting = false;
  bool uses_as_display = false;
  Vec<FieldTrait> field_traits;  // sorted, no duplicates
};

struct TransparentAttr {
  const syntax::Attribute* attr = nullptr;
  Span span;  // the `transparent` keyword
};

// Owns one Display made in the item's arena, which frees its room; the
// Display is only destroyed here.
class DisplayPtr {
 public:
  DisplayPtr() = default;
  // A new Display in `arena`, a copy of `from` when given.
  static DisplayPtr make(Arena& arena, const Display* from = nullptr);
  DisplayPtr(DisplayPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  DisplayPtr& operator=(DisplayPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  DisplayPtr(const DisplayPtr&) = delete;
  DisplayPtr& operator=(const DisplayPtr&) = delete;
  ~DisplayPtr() {
    if (p_) reset();  // most fields have none: no call
  }

  Display& operator*() const { return *p_; }
  Display* operator->() const { return p_; }
  [[nodiscard]] Display* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset();

 private:
  Display* p_ = nullptr;
};

struct Attrs {
  // Held apart: most fields and many variants have none, and each model
  // node would otherwise carry a whole record inline.
  DisplayPtr display;
  const syntax::Attribute* source = nullptr;
  const syntax::Attribute* backtrace = nullptr;
  const syntax::Attribute* from = nullptr;
  Optional<TransparentAttr> transparent;

  // The display literal's span, else the `transparent` keyword's.
  [[nodiscard]] Optional<Span> span() const;
};

// The name generated code binds positional field `index` to: `_0`, `_1`,
// ..., held in the value itself, as it is made for every positional field
// a format or a pattern names.
class BindingName {
 public:
  explicit BindingName(std::uint32_t index);
  [[nodiscard]] Str view() const { return {text_, size_}; }
  operator Str() const { return view(); }  // NOLINT: implicit, like a String's view

 private:
  char text_[21];  // `_` and the digits (put_decimal's room)
  std::uint8_t size_ = 0;
};
inline BindingName binding_name(std::uint32_t index) { return BindingName(index); }

// The helper attributes among `attrs`, collected into `out`; a display
// attribute's record is made in `arena`, the item's.
Status get(const Vec<syntax::Attribute>& attrs, Arena& arena, Attrs& out);
Status parse_error_attribute(Attrs& attrs, const syntax::Attribute& attr, Arena& arena);
// Copies format arguments, rewriting `.name`, `.0` and `.0.1` at the start
// of an expression to the bindings `name`, `_0` and `_0.1`; the index of
// each binding's identifier in the result goes to `shorthands`. The result
// is input, kept: the user's own tokens, which the output copies.
Expected<TokenStream> parse_token_expr(ParseStream& in, bool at_expr_start, Vec<std::uint32_t>& shorthands);

}  // namespace varrow
