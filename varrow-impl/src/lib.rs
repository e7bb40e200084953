//! Implementation detail of the `varrow` crate: depend on `varrow`, not on
//! this crate.
//!
//! This crate registers the `Error` derive with the compiler. The derive
//! itself is the C++ engine in `engine/`, compiled by `build.rs`; the Rust
//! side only moves tokens across the boundary (module `wire`).
//!
//! The build script also asks the compiler about the unstable
//! error-request interface (`std::error::Request`). Where a crate may use it
//! (a nightly compiler, or `RUSTC_BOOTSTRAP=1`), it sets `varrow_provide`,
//! and the generated `provide` methods are kept; elsewhere
//! `provide_method!` drops them. Where this crate may moreover mark the
//! derive's own tokens as allowed the interface, it sets
//! `varrow_allow_unstable`, so that a crate that derives builds on nightly
//! without enabling the feature itself.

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

/// Wraps a generated `provide` method: the method itself where the compiler
/// offers `std::error::Request`, nothing elsewhere (a stable compiler), where
/// `provide` cannot be written. The tokens pass through untouched, spans and
/// all, so they keep the derive's allowance of the unstable interface.
#[doc(hidden)]
#[proc_macro]
pub fn provide_method(method: TokenStream) -> TokenStream {
    if cfg!(varrow_provide) {
        method
    } else {
        TokenStream::new()
    }
}
