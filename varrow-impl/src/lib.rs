//! Implementation detail of the `varrow` crate: depend on `varrow`, not on
//! this crate.
//!
//! This crate registers the `Error` derive with the compiler. The derive
//! itself is the C++ engine in `engine/`, compiled by `build.rs`; the Rust
//! side only moves tokens across the boundary (module `wire`).
//!
//! On a compiler that offers unstable features (a nightly, or
//! `RUSTC_BOOTSTRAP=1`), the build script sets `varrow_allow_unstable`: the
//! derive's own tokens may then use the unstable error-request interface
//! (`std::error::Request` in a generated `provide`), so that a crate that
//! derives builds on nightly without enabling the feature itself.

#![cfg_attr(varrow_allow_unstable, feature(allow_internal_unstable), allow(internal_features))]

mod wire;

use proc_macro::TokenStream;

/// Derives `std::error::Error`, `Display` and `From` implementations.
/// See the `varrow` crate for its documentation.
#[cfg_attr(varrow_allow_unstable, allow_internal_unstable(error_generic_member_access))]
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    wire::expand(input)
}
