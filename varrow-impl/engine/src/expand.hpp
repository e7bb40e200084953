// The driver of one derive: parse, build the model, validate, generate; and
// the fallback output when any step fails.
#pragma once

#include "ast.hpp"
#include "syntax.hpp"
#include "token.hpp"

namespace varrow {

struct Outcome {
  TokenStream tokens;
  SpanTable spans;        // the spans `tokens` made
  Optional<Error> error;  // the error reported in `tokens`, if any
  bool parsed = false;         // the input was a struct, enum or union
};

// The whole derive on one item's tokens. Internal faults after parsing
// become an error plus the fallback; earlier ones propagate as InternalFault.
// With a sink, finished top-level items of the expansion go to it as they
// are made, and the outcome's tokens are the rest.
Outcome run_derive(const TokenStream& input, TokenSink* sink = nullptr);

TokenStream derive(const syntax::DeriveInput& item, SpanTable& spans, Optional<Error>* error_out = nullptr,
                   TokenSink* sink = nullptr);
Expected<TokenStream> try_expand(const syntax::DeriveInput& item, SpanTable& spans, TokenSink* sink = nullptr);
// The error as compile_error! followed by an empty error implementation and
// an unreachable display implementation, so the rest of the crate compiles.
TokenStream fallback(const syntax::DeriveInput& item, const Error& error);

struct Valid;
// The implementations of a validated item.
TokenStream generate(const Valid& item, SpanTable& spans, TokenSink* sink = nullptr);

// The tokens of the model, at the spans it recorded.

// A member: the identifier, or the index as an unsuffixed integer.
void member_to_tokens(TokenStream& out, const Member& m);
// `::core::fmt::Name` at the call site.
void trait_to_tokens(Trait t, TokenStream& out);
// `::core::write!(__formatter, #format #args)` or `__formatter.write_str(#format)`,
// with the format rewritten and the arguments passed as the model recorded.
void display_to_tokens(TokenStream& out, const Display& d);
// The name a renamed placeholder's argument becomes: `_0` for field 0, the
// name as written (`r#type` as `r_type`). Only a raw name is copied.
class ArgName {
 public:
  ArgName(const Display& d, const FmtArg& a);
  ArgName(const ArgName&) = delete;
  ArgName& operator=(const ArgName&) = delete;
  [[nodiscard]] Str view() const { return view_; }

 private:
  BindingName binding_;
  String raw_;
  Str view_;
};

// Generation helpers shared by the struct and enum generators; they write
// to `out`, whose pool is the call's.

// The pattern binding every field: `{}`, `{ a, b }` or `(_0, _1)`.
void fields_pat(TokenStream& out, const Vec<Field>& fields);
// `{ #from_member: #some_source, #backtrace_init }` of a generated `from`.
void from_initializer(TokenStream& out, const Field& from_field, const Field* backtrace_field);
// The `T` of an option type `...::Option<T>`, or null.
const syntax::Type* type_parameter_of_option(const TextPool& pool, const syntax::Type& ty);
bool type_is_option(const TextPool& pool, const syntax::Type& ty);
// The option's parameter type, or the type itself, as tokens.
TokenRange unoptional_type(const TextPool& pool, const syntax::Type& ty);

}  // namespace varrow
