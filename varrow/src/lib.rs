//! `#[derive(Error)]` for error types.
//!
//! varrow writes the `std::error::Error`, [`Display`](core::fmt::Display)
//! and `From` implementations of an error type from a few attributes on the
//! type, its variants and its fields.
//!
//! ```
//! use varrow::Error;
//!
//! #[derive(Debug, Error)]
//! pub enum ConfigError {
//!     #[error("cannot read {path:?}")]
//!     Read { path: std::path::PathBuf, #[source] cause: std::io::Error },
//!     #[error("line {0}: unknown key `{1}`")]
//!     UnknownKey(u32, String),
//!     #[error(transparent)]
//!     Parse(#[from] std::num::ParseIntError),
//! }
//!
//! let e = ConfigError::UnknownKey(3, "colour".into());
//! assert_eq!(e.to_string(), "line 3: unknown key `colour`");
//!
//! let e: ConfigError = "x".parse::<u32>().unwrap_err().into();
//! assert_eq!(e.to_string(), "invalid digit found in string");
//! ```
//!
//! # Display: `#[error("...")]`
//!
//! The format string works like [`format!`], and may name fields directly:
//! `{name}` for a named field, `{0}` for a positional one, with any format
//! spec. Further arguments follow the string; in them `.field` and `.0`
//! stand for fields.
//!
//! ```
//! #[derive(Debug, varrow::Error)]
//! pub enum FetchError {
//!     #[error("status {0} ({0:#x})")]
//!     Status(u16),
//!     #[error("{url} timed out after {secs}s")]
//!     Timeout { url: String, secs: u64 },
//!     #[error("{} retries left", .max - .used)]
//!     Retries { max: u32, used: u32 },
//!     #[error("{kind}: {msg}", msg = .detail.trim())]
//!     Other { kind: &'static str, detail: String },
//! }
//!
//! assert_eq!(FetchError::Status(404).to_string(), "status 404 (0x194)");
//! assert_eq!(FetchError::Retries { max: 5, used: 2 }.to_string(), "3 retries left");
//! let other = FetchError::Other { kind: "io", detail: " closed ".into() };
//! assert_eq!(other.to_string(), "io: closed");
//! ```
//!
//! A field shown with a plain `{field}` needs `Display`; `Path` and
//! `PathBuf` fields are shown as their `.display()` shows them.
//!
//! On an enum, `#[error("...")]` on the enum itself serves every variant that
//! has none of its own, read against that variant's fields:
//!
//! ```
//! #[derive(Debug, varrow::Error)]
//! #[error("{kind} at line {line}")]
//! pub enum SyntaxError {
//!     Unexpected { kind: String, line: u32 },
//!     Unclosed { line: u32, kind: char },
//!     #[error("input is empty")]
//!     Empty,
//! }
//!
//! assert_eq!(SyntaxError::Unclosed { line: 2, kind: '(' }.to_string(), "( at line 2");
//! ```
//!
//! # Sources: `#[source]`, `#[from]`, a field named `source`
//!
//! `source()` returns the field marked `#[source]` or `#[from]`, else a field
//! named `source`; an `Option` source returns `None` when it is empty.
//!
//! ```
//! use std::error::Error as _;
//!
//! #[derive(Debug, varrow::Error)]
//! #[error("cannot open {path}")]
//! pub struct OpenError {
//!     path: std::path::PathBuf,
//!     #[source]
//!     cause: std::io::Error,
//! }
//!
//! let cause = std::io::Error::new(std::io::ErrorKind::NotFound, "no such file");
//! let e = OpenError { path: "/etc/app.toml".into(), cause };
//! assert_eq!(e.to_string(), "cannot open /etc/app.toml");
//! assert_eq!(e.source().unwrap().to_string(), "no such file");
//! ```
//!
//! # Conversions: `#[from]`
//!
//! `#[from]` writes `From<FieldType>`, so `?` converts. Besides the `#[from]`
//! field a struct or variant may hold only a backtrace, which the conversion
//! captures.
//!
//! ```
//! #[derive(Debug, varrow::Error)]
//! pub enum AppError {
//!     #[error("io failed")]
//!     Io(#[from] std::io::Error),
//!     #[error("bad number")]
//!     Number { #[from] source: std::num::ParseIntError, backtrace: std::backtrace::Backtrace },
//! }
//!
//! fn parse(s: &str) -> Result<u32, AppError> {
//!     Ok(s.parse()?)
//! }
//! assert!(matches!(parse("x"), Err(AppError::Number { .. })));
//! ```
//!
//! # Forwarding: `#[error(transparent)]`
//!
//! A transparent struct or variant has one field and forwards both `Display`
//! and `source()` to it, adding no line of its own to an error report.
//!
//! ```
//! #[derive(Debug, varrow::Error)]
//! #[error(transparent)]
//! pub struct Opaque(#[from] std::io::Error);
//!
//! let e = Opaque::from(std::io::Error::new(std::io::ErrorKind::Other, "disk full"));
//! assert_eq!(e.to_string(), "disk full");
//! ```
//!
//! # Backtraces: `#[backtrace]`
//!
//! A field of type `Backtrace` (any path ending in `Backtrace`), or a field
//! marked `#[backtrace]`, is offered through `std::error::Error::provide`,
//! after the source has been asked for its own. `provide` belongs to the
//! unstable error-request interface (`std::error::Request`): on a nightly
//! compiler the derive writes the method, whether or not the crate that
//! derives enables `error_generic_member_access`, and
//! `std::error::request_ref::<Backtrace>(&error)` finds the field from any
//! crate that enables the feature. On a stable compiler the derive writes no
//! `provide` method and the field is an ordinary field. `std::backtrace`
//! itself is Rust 1.65.
//!
//! # Generics
//!
//! The implementations require only what they use: a type parameter shown
//! with `{0:?}` needs `Debug`, one shown with `{0}` needs `Display`, a
//! generic source needs `Error + 'static`.
//!
//! ```
//! #[derive(Debug)]
//! struct NotDisplay;
//!
//! #[derive(Debug, varrow::Error)]
//! #[error("unexpected value {0:?}")]
//! pub struct Unexpected<T>(T);
//!
//! assert_eq!(Unexpected(NotDisplay).to_string(), "unexpected value NotDisplay");
//! ```
//!
//! # Mistakes
//!
//! A misused attribute gives one compile error at the tokens it is about,
//! and the type still implements `Error` and `Display` so that nothing else
//! in the crate breaks over it:
//!
//! ```compile_fail
//! #[derive(Debug, varrow::Error)]
//! pub enum E {
//!     #[error("first")]
//!     A,
//!     B, // error: missing #[error("...")] display attribute
//! }
//! ```
//!
//! The project's README lists every message.
//!
//! # How it works
//!
//! The derive is a C++ engine behind a thin procedural macro
//! (`varrow-impl`): the tokens of the item cross to the engine with their
//! spans and the implementations come back as tokens. Generated code names a
//! few traits of this crate as `varrow::__private` and the standard library
//! as `std` and `::core`, so depend on it as `varrow` (not renamed), keep no
//! module of your own named `varrow` where you derive, and do not derive in
//! a `#![no_implicit_prelude]` module: the paths would not resolve (E0433).
//!
//! # Requirements
//!
//! Rust 1.63 or newer (a `Backtrace` field needs 1.65, `provide` a nightly
//! compiler), and a C++20 compiler to build the engine: GCC 11, Clang 13 or
//! newer, with libstdc++ or libc++, found as the `cc` crate finds one
//! (`CXX`, else `c++`).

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

    /// Wraps a generated `provide` method: the method where the compiler
    /// offers `std::error::Request` (a nightly compiler), nothing on stable,
    /// where `provide` cannot be written. The method forwards the request to
    /// the source with `self.source.as_dyn_error().provide(request)`. Its
    /// tokens come from the derive, which marks them as allowed the unstable
    /// interface, so the crate that derives needs no feature of its own.
    pub use varrow_impl::provide_method;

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
    }
}
