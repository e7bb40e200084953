//! Derived enums at run time: every variant kind, inherited formats,
//! per-variant sources, transparent variants and conversions.
#![deny(warnings)]

use std::error::Error as _;
use std::io;

use varrow::Error;

fn io_error() -> io::Error {
    io::Error::new(io::ErrorKind::PermissionDenied, "denied")
}

#[derive(Debug, Error)]
#[error("leaf {0}")]
struct Leaf(u8);

#[derive(Debug, Error)]
enum Kinds {
    #[error("unit")]
    Unit,
    #[error("tuple {0} and {1:?}")]
    Tuple(u8, String),
    #[error("named {code} in {path:?}")]
    Named { code: i32, path: String },
    #[error("empty braces")]
    EmptyBraces {},
    #[error("read failed")]
    Read(#[source] io::Error),
    #[error(transparent)]
    Wrapped(#[from] Leaf),
    #[error(transparent)]
    WrappedNamed { inner: io::Error },
}

#[test]
fn every_variant_kind() {
    assert_eq!(Kinds::Unit.to_string(), "unit");
    assert_eq!(Kinds::Tuple(1, "x".into()).to_string(), "tuple 1 and \"x\"");
    assert_eq!(Kinds::Named { code: -2, path: "/p".into() }.to_string(), "named -2 in \"/p\"");
    assert_eq!(Kinds::EmptyBraces {}.to_string(), "empty braces");
    assert_eq!(Kinds::Read(io_error()).to_string(), "read failed");
    assert_eq!(Kinds::Wrapped(Leaf(4)).to_string(), "leaf 4");
    assert_eq!(Kinds::WrappedNamed { inner: io_error() }.to_string(), "denied");

    assert!(Kinds::Unit.source().is_none());
    assert!(Kinds::Tuple(1, String::new()).source().is_none());
    assert_eq!(Kinds::Read(io_error()).source().unwrap().to_string(), "denied");
    // Transparent variants forward source(): a Leaf has none, an io::Error none either.
    assert!(Kinds::Wrapped(Leaf(4)).source().is_none());
    assert!(Kinds::WrappedNamed { inner: io_error() }.source().is_none());

    let k: Kinds = Leaf(9).into();
    assert!(matches!(k, Kinds::Wrapped(Leaf(9))));
}

// One format for the whole enum, read against each variant's own fields.
#[derive(Debug, Error)]
#[error("{kind} at line {line}")]
enum Inherited {
    Syntax { kind: &'static str, line: u32 },
    Lexical { line: u32, kind: char },
    #[error("override {0}")]
    Own(u8),
}

#[test]
fn enum_level_format_is_expanded_per_variant() {
    assert_eq!(Inherited::Syntax { kind: "brace", line: 3 }.to_string(), "brace at line 3");
    assert_eq!(Inherited::Lexical { line: 9, kind: '#' }.to_string(), "# at line 9");
    assert_eq!(Inherited::Own(1).to_string(), "override 1");
}

#[derive(Debug, Error)]
enum Conversions {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("int")]
    Int {
        #[from]
        source: std::num::ParseIntError,
        // `std::backtrace` is Rust 1.65; the oldest supported compiler tests without it.
        #[cfg(not(varrow_no_backtrace))]
        backtrace: std::backtrace::Backtrace,
    },
    #[error("maybe")]
    Maybe(#[from] Option<std::fmt::Error>),
}

#[test]
fn from_per_variant_with_backtrace_captured() {
    let e: Conversions = io_error().into();
    assert!(matches!(e, Conversions::Io(_)));
    assert_eq!(e.source().unwrap().to_string(), "denied");

    let e: Conversions = "x".parse::<u8>().unwrap_err().into();
    match &e {
        #[cfg(not(varrow_no_backtrace))]
        Conversions::Int { backtrace, .. } => {
            let _ = backtrace.status();
        }
        #[cfg(varrow_no_backtrace)]
        Conversions::Int { .. } => {}
        other => panic!("wrong variant {other:?}"),
    }
    assert!(e.source().is_some());

    let e = Conversions::from(std::fmt::Error);
    assert!(matches!(e, Conversions::Maybe(Some(_))));
    assert!(e.source().is_some());
    assert!(Conversions::Maybe(None).source().is_none());
}

#[derive(Debug)]
struct NoDisplay;

// `T` is printed with Debug only, and `E` is a source: each gets just that.
#[derive(Debug, Error)]
enum Generic<T, E> {
    #[error("value {0:?}")]
    Value(T),
    #[error("caused")]
    Caused(#[source] E),
    #[error(transparent)]
    Inner(E),
}

fn is_error<X: std::error::Error>(_: &X) {}

#[test]
fn generic_enums_have_exactly_the_inferred_bounds() {
    let v: Generic<NoDisplay, io::Error> = Generic::Value(NoDisplay);
    assert_eq!(v.to_string(), "value NoDisplay");
    is_error(&v);
    let c: Generic<NoDisplay, io::Error> = Generic::Caused(io_error());
    assert_eq!(c.source().unwrap().to_string(), "denied");
    let i: Generic<NoDisplay, Leaf> = Generic::Inner(Leaf(2));
    assert_eq!(i.to_string(), "leaf 2");
}

#[derive(Debug, Error)]
enum Empty {}

#[test]
fn empty_enum_compiles() {
    fn takes(_: Option<&Empty>) {}
    takes(None);
}

// Types written by a declarative macro reach the derive in invisible groups.
macro_rules! error_enum {
    ($name:ident, $msg:literal, $t:ty) => {
        #[derive(Debug, Error)]
        enum $name {
            #[error($msg)]
            First(#[from] $t),
            #[error("second {0}")]
            Second($t),
        }
    };
}

error_enum!(FromMacro, "first", io::Error);

#[test]
fn enums_from_declarative_macros() {
    let e: FromMacro = io_error().into();
    assert_eq!(e.to_string(), "first");
    assert!(e.source().is_some());
    assert_eq!(FromMacro::Second(io_error()).to_string(), "second denied");
}
