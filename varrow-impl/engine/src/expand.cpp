#include "expand.hpp"

#include <new>

#include "quote.hpp"
#include "valid.hpp"

namespace varrow {

namespace {

void derived_attrs(TokenStream& out) {
  static const Template t("#[allow(unused_qualifications)] #[automatically_derived]");
  t.emit(out);
}

}  // namespace

Outcome run_derive(const TokenStream& input) {
  Outcome o;
  auto item = syntax::parse_derive_input(input);
  if (!item) {
    item.error().to_compile_error(o.tokens);
    o.error = std::move(item.error());
    return o;
  }
  o.parsed = true;
  o.tokens = derive(*item, &o.error);
  return o;
}

TokenStream derive(const syntax::DeriveInput& item, std::optional<Error>* error_out) {
  std::optional<Error> error;
  try {
    auto out = try_expand(item);
    if (out) return std::move(*out);
    error = std::move(out.error());
  } catch (const InternalFault& f) {
    error = error_spanning(item.tokens, "varrow internal error: " + f.what);
  } catch (const std::bad_alloc&) {
    error = error_spanning(item.tokens, "varrow internal error: out of memory");
  }
  if (error_out) *error_out = error;
  return fallback(item, *error);
}

Expected<TokenStream> try_expand(const syntax::DeriveInput& item) {
  auto input = Input::from_parsed(item);
  if (!input) return input.error();
  auto valid = validate(*input);
  if (!valid) return valid.error();
  if (auto* s = std::get_if<Struct>(&input->item)) return impl_struct(std::move(*s));
  return impl_enum(std::move(std::get<Enum>(input->item)));
}

TokenStream fallback(const syntax::DeriveInput& item, const Error& error) {
  TokenStream out;
  error.to_compile_error(out);

  TokenStream impl_generics, ty_generics, ty, predicates, where_clause;
  item.generics.impl_generics(impl_generics);
  item.generics.ty_generics(ty_generics);
  ty.push(*item.ident);
  for (const TokenStream& p : item.generics.where_clause.predicates) {
    predicates.append(p);
    predicates.punct(',');
  }
  item.generics.where_clause.to_tokens(where_clause);

  static const Template error_impl(
      "impl #impl_generics std::error::Error for #ty #ty_generics"
      " where #predicates for<'workaround> #ty #ty_generics: ::core::fmt::Debug, {}");
  static const Template display_impl(
      "impl #impl_generics ::core::fmt::Display for #ty #ty_generics #where_clause {"
      "  fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {"
      "    ::core::unreachable!()"
      "  }"
      "}");
  derived_attrs(out);
  error_impl.emit(out, {{"impl_generics", impl_generics}, {"ty", ty}, {"ty_generics", ty_generics},
                        {"predicates", predicates}});
  derived_attrs(out);
  display_impl.emit(out, {{"impl_generics", impl_generics}, {"ty", ty}, {"ty_generics", ty_generics},
                          {"where_clause", where_clause}});
  return out;
}

// Generation arrives with the generators; until then a valid item expands
// to nothing.
TokenStream impl_struct(Struct) { return {}; }
TokenStream impl_enum(Enum) { return {}; }

}  // namespace varrow
