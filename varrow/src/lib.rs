//! `#[derive(Error)]` for error types.
//!
//! varrow is built to write the `std::error::Error`, `Display` and `From`
//! implementations of an error type from a few attributes on the type, its
//! variants and its fields:
//!
//! - `#[error("format", args...)]` gives the `Display` text; the format
//!   string may name fields directly (`{path}`, `{0}`, `{code:?}`), and a
//!   `Path` or `PathBuf` field shown with `{path}` is written through its
//!   `.display()`;
//! - `#[error(transparent)]` forwards `Display` and `source()` to the only
//!   field;
//! - `#[source]` marks the field that `source()` returns (a field named
//!   `source` is one already);
//! - `#[from]` also writes a `From` implementation for the field's type;
//! - `#[backtrace]` marks the field that `provide` offers as a backtrace.
//!   `provide` belongs to the unstable error-request interface
//!   (`std::error::Request`), so this needs a nightly compiler with
//!   `#![feature(error_generic_member_access)]` in the crate that derives.
//!   varrow itself builds on stable; its part of the interface is enabled
//!   automatically when the compiler offers it.
//!
//! The derive is a C++ engine behind a thin procedural macro
//! (`varrow-impl`); generated code refers to this crate by name, so depend
//! on it as `varrow`.
//!
//! **Status:** generation of the implementations is in progress. For now
//! the derive checks the helper attributes, rejecting misuse with an error
//! that points at the offending tokens, but writes no implementation for a
//! well-formed type. Such a type writes its own `Display`, as here:
//!
//! ```no_run
//! use std::fmt;
//!
//! #[derive(Debug, varrow::Error)]
//! pub struct ConfigError {
//!     pub path: String,
//!     pub line: u32,
//! }
//!
//! impl fmt::Display for ConfigError {
//!     fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
//!         write!(f, "bad config at {}:{}", self.path, self.line)
//!     }
//! }
//!
//! let err = ConfigError { path: "app.toml".into(), line: 3 };
//! assert_eq!(err.to_string(), "bad config at app.toml:3");
//! ```

#![cfg_attr(varrow_nightly, feature(error_generic_member_access))]

pub use varrow_impl::Error;

/// Items that generated code names. Not public API: names, signatures and
/// the set of implementations may change in any release.
///
/// Generated code imports each trait without a name
/// (`use varrow::__private::AsDynError as _;`) and calls its method with
/// method-call syntax, so that auto-referencing and auto-dereferencing pick
/// the right implementation for a field value, a reference to one or a
/// smart pointer around one.
#[doc(hidden)]
pub mod __private {
    use core::fmt::Display;
    use std::error::Error;
    use std::path::{self, Path, PathBuf};

    /// Views a source field as an error trait object.
    ///
    /// Implemented for every sized `T: Error + 'a` and for the trait objects
    /// `dyn Error + 'a` and their `Send`, `Sync` and `Send + Sync` forms, so
    /// that `self.source.as_dyn_error()` works for a plain error, for
    /// `Box<dyn Error + Send + Sync>` (the call dereferences through the box
    /// to the trait object) and, on a `&T` (a `match` binding or
    /// `.as_ref()?` of an `Option<T>` source), for the referenced error
    /// itself. A source method needs `'a = 'static`; a transparent field
    /// whose type carries a lifetime gets the shorter one.
    pub trait AsDynError<'a>: sealed::DynError<'a> {
        fn as_dyn_error(&self) -> &(dyn Error + 'a);
    }

    impl<'a, T: Error + 'a> AsDynError<'a> for T {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    impl<'a> AsDynError<'a> for dyn Error + Send + Sync + 'a {
        #[inline]
        fn as_dyn_error(&self) -> &(dyn Error + 'a) {
            self
        }
    }

    /// Makes a field binding (a reference to a field) displayable.
    ///
    /// For a field of any `T: Display` the result is the reference itself,
    /// `&T`, so every formatting trait that `T` implements stays available
    /// (`{x} {x:#x}` with one argument `x = x.as_display()`). `Path` and
    /// `PathBuf`, which have no `Display`, are shown through `.display()`.
    ///
    /// The implementations sit at two levels of reference on purpose: for a
    /// binding `b: &Path` the method on `Path` is found before any
    /// auto-reference, while for `b: &T` with `T: Display` it is found on
    /// `&T` after one auto-reference.
    pub trait AsDisplay<'a>: sealed::Display {
        type Target: Display;

        fn as_display(&'a self) -> Self::Target;
    }

    impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
        type Target = &'a T;

        #[inline]
        fn as_display(&'a self) -> &'a T {
            self
        }
    }

    impl<'a> AsDisplay<'a> for Path {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    impl<'a> AsDisplay<'a> for PathBuf {
        type Target = path::Display<'a>;

        #[inline]
        fn as_display(&'a self) -> path::Display<'a> {
            self.display()
        }
    }

    /// Forwards a `provide` request to a source error, so that the source
    /// offers its own values (such as its backtrace) to the caller.
    ///
    /// Implemented for every `T: Error`, sized or not, so it works on a
    /// source field, on a reference to one, and through a
    /// `Box<dyn Error + Send + Sync>`.
    #[cfg(varrow_nightly)]
    pub trait VarrowProvide: sealed::Provide {
        fn varrow_provide<'a>(&'a self, request: &mut std::error::Request<'a>);
    }

    #[cfg(varrow_nightly)]
    impl<T: Error + ?Sized> VarrowProvide for T {
        #[inline]
        fn varrow_provide<'a>(&'a self, request: &mut std::error::Request<'a>) {
            Error::provide(self, request);
        }
    }

    /// Wraps a generated `provide` method: the method when the compiler
    /// offers `std::error::Request` (a nightly compiler), nothing on stable,
    /// where `provide` cannot be written. A crate built on nightly enables
    /// `#![feature(error_generic_member_access)]` to get the method.
    pub use crate::__varrow_provide_method as provide_method;

    /// Keeps the traits above implemented only where this crate says.
    mod sealed {
        use std::error::Error;
        use std::path::{Path, PathBuf};

        pub trait DynError<'a> {}
        impl<'a, T: Error + 'a> DynError<'a> for T {}
        impl<'a> DynError<'a> for dyn Error + 'a {}
        impl<'a> DynError<'a> for dyn Error + Send + 'a {}
        impl<'a> DynError<'a> for dyn Error + Sync + 'a {}
        impl<'a> DynError<'a> for dyn Error + Send + Sync + 'a {}

        pub trait Display {}
        impl<T: core::fmt::Display + ?Sized> Display for &T {}
        impl Display for Path {}
        impl Display for PathBuf {}

        #[cfg(varrow_nightly)]
        pub trait Provide {}
        #[cfg(varrow_nightly)]
        impl<T: Error + ?Sized> Provide for T {}
    }
}

#[cfg(varrow_nightly)]
#[doc(hidden)]
#[macro_export]
macro_rules! __varrow_provide_method {
    ($($method:tt)*) => { $($method)* };
}

#[cfg(not(varrow_nightly))]
#[doc(hidden)]
#[macro_export]
macro_rules! __varrow_provide_method {
    ($($method:tt)*) => {};
}
