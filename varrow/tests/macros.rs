//! Error types written by `macro_rules!` macros: attributes forwarded as
//! `meta` fragments, format strings and shorthand arguments that come from
//! the macro's caller while the fields are declared in the macro's body,
//! nested macros, and items passed whole.
#![deny(warnings)]

use std::error::Error as _;
use std::io;

fn io_error() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "no such file")
}

fn source_text(e: &dyn std::error::Error) -> Option<String> {
    e.source().map(|s| s.to_string())
}

// Attributes forwarded at every level: on the item, on the variants and on
// the fields, with the visibility as a `vis` fragment.
macro_rules! define_error {
    ($(#[$m:meta])* $vis:vis enum $name:ident {
        $( $(#[$vm:meta])* $v:ident ( $( $(#[$fm:meta])* $t:ty ),* ) ),* $(,)?
    }) => {
        #[derive(Debug, varrow::Error)]
        $(#[$m])*
        $vis enum $name { $( $(#[$vm])* $v( $( $(#[$fm])* $t ),* ) ),* }
    };
}

define_error! {
    /// Documented through the macro.
    pub enum AppError {
        #[error("io: {0}")]
        Io(#[from] std::io::Error),
        #[error("code {0:#x} in {1}")]
        Code(u32, String),
        #[error(transparent)]
        Parse(#[from] std::num::ParseIntError),
    }
}

macro_rules! define_struct {
    ($(#[$m:meta])* $vis:vis struct $name:ident {
        $( $(#[$fm:meta])* $fvis:vis $f:ident : $t:ty ),* $(,)?
    }) => {
        #[derive(Debug, varrow::Error)]
        $(#[$m])*
        $vis struct $name { $( $(#[$fm])* $fvis $f: $t ),* }
    };
}

define_struct! {
    #[error("reading {path}")]
    pub(crate) struct ReadError {
        pub path: String,
        #[source]
        pub(crate) cause: std::io::Error,
    }
}

// Field types as `ty` fragments: an optional source and backtraces are
// recognised through them. (`std::backtrace` is Rust 1.65; the oldest
// supported compiler tests without these.)
#[cfg(not(varrow_no_backtrace))]
define_struct! {
    #[error("optional {name}")]
    pub struct MaybeCause {
        name: String,
        #[source]
        cause: Option<std::io::Error>,
        backtrace: std::backtrace::Backtrace,
    }
}

#[cfg(not(varrow_no_backtrace))]
define_struct! {
    #[error("converted")]
    pub struct Converted {
        #[from]
        source: std::io::Error,
        backtrace: std::backtrace::Backtrace,
    }
}

// A format string from the caller, against fields declared in the body.
macro_rules! coded_literal {
    ($name:ident, $msg:literal) => {
        #[derive(Debug, varrow::Error)]
        #[error($msg)]
        pub struct $name {
            code: u32,
        }
    };
}
coded_literal!(Busy, "busy: code {code}");

macro_rules! coded_expr {
    ($name:ident, $msg:expr) => {
        #[derive(Debug, varrow::Error)]
        #[error($msg)]
        pub struct $name {
            code: u32,
            #[source]
            cause: std::io::Error,
        }
    };
}
coded_expr!(Failed, "failed: {code:?} ({cause})");

macro_rules! coded_tokens {
    ($name:ident, $($fmt:tt)*) => {
        #[derive(Debug, varrow::Error)]
        #[error($($fmt)*)]
        pub struct $name {
            code: u32,
            name: String,
        }
    };
}
coded_tokens!(Offset, "{} for {}", .code + 1, .name.to_uppercase());

macro_rules! positional {
    ($name:ident, $($fmt:tt)*) => {
        #[derive(Debug, varrow::Error)]
        #[error($($fmt)*)]
        pub struct $name(u32, String);
    };
}
positional!(Pair, "{0} and {1:?}, then {}", .0 * 2);

macro_rules! variants_from_caller {
    ($name:ident, $a:literal, $b:literal) => {
        #[derive(Debug, varrow::Error)]
        pub enum $name {
            #[error($a)]
            Named { code: u32 },
            #[error($b)]
            Unnamed(u32),
        }
    };
}
variants_from_caller!(Mixed, "named {code}", "unnamed {0}");

// A macro that calls another, forwarding what it was given.
macro_rules! outer {
    ($(#[$m:meta])* $name:ident, $msg:literal) => {
        inner! { $(#[$m])* $name, $msg }
    };
}
macro_rules! inner {
    ($(#[$m:meta])* $name:ident, $msg:literal) => {
        #[derive(Debug, varrow::Error)]
        $(#[$m])*
        #[error($msg)]
        pub struct $name {
            #[from]
            source: std::io::Error,
        }
    };
}
outer!(#[allow(dead_code)] Nested, "nested: {source}");

// A generic type with its lifetime and parameter as fragments.
macro_rules! generic {
    ($name:ident < $lt:lifetime, $T:ident : $bound:path >, $msg:literal) => {
        #[derive(Debug, varrow::Error)]
        #[error($msg)]
        pub struct $name<$lt, $T: $bound> {
            label: &$lt str,
            value: $T,
        }
    };
}
generic!(Labelled<'a, T: std::fmt::Debug>, "{label}: {value:?}");

// Everything from the caller, passed as tokens and as an item.
macro_rules! verbatim {
    ($($item:tt)*) => {
        #[derive(Debug, varrow::Error)]
        $($item)*
    };
}
verbatim! {
    #[error("verbatim {0}")]
    pub struct Verbatim(#[source] std::io::Error);
}

macro_rules! whole_item {
    ($item:item) => {
        $item
    };
}
whole_item! {
    #[derive(Debug, varrow::Error)]
    #[error("whole {len}")]
    pub struct Whole {
        len: usize,
    }
}

#[test]
fn attributes_forwarded_at_every_level() {
    let e = AppError::from(io_error());
    assert_eq!(e.to_string(), "io: no such file");
    assert_eq!(source_text(&e).as_deref(), Some("no such file"));
    let e = AppError::Code(255, "main".into());
    assert_eq!(e.to_string(), "code 0xff in main");
    assert!(e.source().is_none());
    let parse = "x".parse::<u8>().unwrap_err();
    let e = AppError::from("x".parse::<u32>().unwrap_err());
    assert_eq!(e.to_string(), parse.to_string());
    assert!(e.source().is_none(), "transparent forwards source() to the inner error");

    let e = ReadError { path: "a.toml".into(), cause: io_error() };
    assert_eq!(e.to_string(), "reading a.toml");
    assert_eq!(source_text(&e).as_deref(), Some("no such file"));

    #[cfg(not(varrow_no_backtrace))]
    {
        let bt = || std::backtrace::Backtrace::disabled();
        let e = MaybeCause { name: "x".into(), cause: None, backtrace: bt() };
        assert_eq!(e.to_string(), "optional x");
        assert!(e.source().is_none());
        let e = MaybeCause { name: "x".into(), cause: Some(io_error()), backtrace: bt() };
        assert_eq!(source_text(&e).as_deref(), Some("no such file"));
        let e = Converted::from(io_error());
        assert_eq!(e.to_string(), "converted");
        assert_eq!(source_text(&e).as_deref(), Some("no such file"));
    }
}

#[test]
fn format_strings_from_the_caller_see_the_fields() {
    assert_eq!(Busy { code: 7 }.to_string(), "busy: code 7");
    let e = Failed { code: 3, cause: io_error() };
    assert_eq!(e.to_string(), "failed: 3 (no such file)");
    assert_eq!(source_text(&e).as_deref(), Some("no such file"));
    assert_eq!(Offset { code: 41, name: "disk".into() }.to_string(), "42 for DISK");
    assert_eq!(Pair(4, "x".into()).to_string(), "4 and \"x\", then 8");
    assert_eq!(Mixed::Named { code: 1 }.to_string(), "named 1");
    assert_eq!(Mixed::Unnamed(2).to_string(), "unnamed 2");
}

#[test]
fn nested_generic_and_verbatim_macros() {
    let e = Nested::from(io_error());
    assert_eq!(e.to_string(), "nested: no such file");
    assert_eq!(source_text(&e).as_deref(), Some("no such file"));

    let e = Labelled { label: "answer", value: Some(42) };
    assert_eq!(e.to_string(), "answer: Some(42)");
    assert!(e.source().is_none());

    let e = Verbatim(io_error());
    assert_eq!(e.to_string(), "verbatim no such file");
    assert_eq!(source_text(&e).as_deref(), Some("no such file"));
    assert_eq!(Whole { len: 3 }.to_string(), "whole 3");
}
