//! `#[derive(Error)]` for error types.
//!
//! varrow writes the `std::error::Error`, `Display` and `From`
//! implementations of an error type from a few attributes on the type, its
//! variants and its fields:
//!
//! - `#[error("format", args...)]` gives the `Display` text; the format
//!   string may name fields directly (`{path}`, `{0}`, `{code:?}`);
//! - `#[error(transparent)]` forwards `Display` and `source()` to the only
//!   field;
//! - `#[source]` marks the field that `source()` returns (a field named
//!   `source` is one already);
//! - `#[from]` also writes a `From` implementation for the field's type;
//! - `#[backtrace]` marks the field that `provide` offers as a backtrace.
//!
//! The derive is a C++ engine behind a thin procedural macro
//! (`varrow-impl`); generated code refers to this crate by name.
//!
//! Generation of the implementations is in progress: for now the derive
//! checks nothing and writes nothing, so a type that derives `Error` writes
//! its own `Display`, as here:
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

pub use varrow_impl::Error;

/// Items that generated code names. Not public API.
#[doc(hidden)]
pub mod __private {}
