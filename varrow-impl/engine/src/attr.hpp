// Helper attributes: collection of `#[error]`, `#[source]`, `#[backtrace]`
// and `#[from]` on one element, the arguments of `#[error(...)]`, and the
// token output of a display attribute and of a formatting trait.
#pragma once

#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

// The formatting trait a placeholder selects; declaration order is the order.
enum class Trait : std::uint8_t { Debug, Display, Octal, LowerHex, UpperHex, Pointer, Binary, LowerExp, UpperExp };

// `::core::fmt::Name` at the call site.
void trait_to_tokens(Trait t, TokenStream& out);

struct FieldTrait {
  std::uint32_t field = 0;
  Trait trait = Trait::Display;
  friend bool operator==(const FieldTrait&, const FieldTrait&) = default;
  // By field, then by trait.
  friend bool operator<(const FieldTrait& a, const FieldTrait& b) {
    return a.field != b.field ? a.field < b.field : a.trait < b.trait;
  }
};

// One `#[error("format", args...)]`.
struct Display {
  const syntax::Attribute* attr = nullptr;
  Token format;      // the string literal
  TokenStream args;  // after the literal; starts with `,` when not empty. Its pool holds `format`'s text.
  // Where `args` holds the binding a `.name`, `.0` or `.0.1` shorthand
  // became (`name`, `_0`): indices of those identifiers, in order.
  Vec<std::uint32_t> shorthands;
  bool needs_formatting = false;
  bool uses_as_display = false;
  Vec<FieldTrait> field_traits;  // sorted, no duplicates

  void add_field_trait(std::uint32_t field, Trait trait);
  // `::core::write!(__formatter, #format #args)` or `__formatter.write_str(#format)`.
  void to_tokens(TokenStream& out) const;
};

struct TransparentAttr {
  const syntax::Attribute* attr = nullptr;
  Span span;  // the `transparent` keyword
};

struct Attrs {
  Optional<Display> display;
  const syntax::Attribute* source = nullptr;
  const syntax::Attribute* backtrace = nullptr;
  const syntax::Attribute* from = nullptr;
  Optional<TransparentAttr> transparent;

  // The display literal's span, else the `transparent` keyword's.
  [[nodiscard]] Optional<Span> span() const;
};

// The name generated code binds positional field `index` to: `_0`, `_1`, ...
String binding_name(std::uint32_t index);

Expected<Attrs> get(const Vec<syntax::Attribute>& attrs);
Status parse_error_attribute(Attrs& attrs, const syntax::Attribute& attr);
// Copies format arguments, rewriting `.name`, `.0` and `.0.1` at the start
// of an expression to the bindings `name`, `_0` and `_0.1`; the index of
// each binding's identifier in the result goes to `shorthands`.
Expected<TokenStream> parse_token_expr(ParseStream& in, bool at_expr_start, Vec<std::uint32_t>& shorthands);

}  // namespace varrow
