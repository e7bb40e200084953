//! Implementation detail of the `varrow` crate: depend on `varrow`, not on
//! this crate.
//!
//! This crate registers the `Error` derive with the compiler. The derive
//! itself is the C++ engine in `engine/`, compiled by `build.rs`; the Rust
//! side only moves tokens across the boundary (module `wire`).

mod wire;

use proc_macro::TokenStream;

/// Derives `std::error::Error`, `Display` and `From` implementations.
/// See the `varrow` crate for its documentation.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    wire::expand(input)
}
