//! Tests of varrow that need the unstable error-request interface
//! (`#![feature(error_generic_member_access)]`); they live in `tests/`.
//!
//! Run them with a nightly compiler, `cargo +nightly test -p
//! varrow-nightly-tests`, or on stable with `RUSTC_BOOTSTRAP=1`. With a
//! compiler that lacks the interface they compile to nothing; set
//! `VARROW_REQUIRE_NIGHTLY=1` to make that a test failure instead (the test
//! script does).

/// Errors derived in a crate that does not enable
/// `error_generic_member_access`, as a published library would be. On a
/// nightly compiler they still get their `provide` methods, which the tests
/// (a crate with the feature) ask for.
pub mod ungated {
    use std::backtrace::Backtrace;

    #[derive(Debug, varrow::Error)]
    #[error("with bt")]
    pub struct WithBt {
        pub backtrace: Backtrace,
    }

    #[derive(Debug, varrow::Error)]
    pub enum Outer {
        #[error("wrapped")]
        Wrapped {
            #[from]
            source: WithBt,
            backtrace: Backtrace,
        },
        #[error("own")]
        Own(#[backtrace] Backtrace),
    }
}

#[cfg(test)]
mod tests {
    #[test]
    fn request_interface_present_when_required() {
        if std::env::var_os("VARROW_REQUIRE_NIGHTLY").is_some() && !cfg!(varrow_nightly) {
            panic!(
                "VARROW_REQUIRE_NIGHTLY is set, but the compiler does not offer \
                 std::error::Request, so the provide tests did not build"
            );
        }
    }
}
