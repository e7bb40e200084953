//! Derived structs at run time: their messages, sources and conversions.
#![deny(warnings)]

use std::error::Error as _;
use std::fmt::Debug;
use std::io;

use varrow::Error;

fn io_error() -> io::Error {
    io::Error::new(io::ErrorKind::NotFound, "no such file")
}

#[derive(Debug, Error)]
#[error("plain message")]
struct Plain;

#[derive(Debug, Error)]
#[error("bad header {expected}, found {found:?}")]
struct Named {
    expected: String,
    found: Option<u8>,
}

#[derive(Debug, Error)]
#[error("code {0} ({0:?}) at {1:#x}")]
struct Positional(String, u32);

#[derive(Debug, Error)]
#[error("{x} {x:#x} {x:>6}|")]
struct SameFieldTwice {
    x: u32,
}

#[derive(Debug, Error)]
#[error("{} has {} items, first {first}", .name, .items.len())]
struct WithArgs {
    name: String,
    items: Vec<u8>,
    first: u8,
}

#[derive(Debug, Error)]
#[error("{kind} then {n}", n = self.items.len() * 2)]
struct NamedArg {
    kind: &'static str,
    items: Vec<u8>,
}

#[derive(Debug, Error)]
#[error("{{literal}} {{0}} {0}")]
struct Escaped(u8);

#[derive(Debug, Error)]
#[error("type {r#type}")]
struct RawField {
    r#type: &'static str,
}

#[derive(Debug, Error)]
#[error("cannot open {path}")]
struct OpenFailed {
    path: std::path::PathBuf,
    #[source]
    cause: io::Error,
}

#[test]
fn display_forms() {
    assert_eq!(Plain.to_string(), "plain message");
    let named = Named { expected: "GIF8".into(), found: Some(7) };
    assert_eq!(named.to_string(), "bad header GIF8, found Some(7)");
    assert_eq!(Positional("E1".into(), 255).to_string(), "code E1 (\"E1\") at 0xff");
    assert_eq!(SameFieldTwice { x: 10 }.to_string(), "10 0xa     10|");
    let args = WithArgs { name: "list".into(), items: vec![1, 2, 3], first: 1 };
    assert_eq!(args.to_string(), "list has 3 items, first 1");
    assert_eq!(NamedArg { kind: "k", items: vec![0; 4] }.to_string(), "k then 8");
    assert_eq!(Escaped(3).to_string(), "{literal} {0} 3");
    assert_eq!(RawField { r#type: "u8" }.to_string(), "type u8");
    let open = OpenFailed { path: "/etc/app.toml".into(), cause: io_error() };
    assert_eq!(open.to_string(), "cannot open /etc/app.toml");
}

#[derive(Debug, Error)]
#[error("outer")]
struct Outer {
    #[source]
    inner: Middle,
}

#[derive(Debug, Error)]
#[error("middle")]
struct Middle {
    source: io::Error,
}

#[derive(Debug, Error)]
#[error("maybe")]
struct Maybe {
    source: Option<io::Error>,
}

#[derive(Debug, Error)]
#[error("boxed")]
struct Boxed(#[source] Box<dyn std::error::Error + Send + Sync + 'static>);

#[test]
fn source_chains() {
    let e = Outer { inner: Middle { source: io_error() } };
    let middle = e.source().expect("outer has a source");
    assert_eq!(middle.to_string(), "middle");
    assert_eq!(middle.source().expect("middle has a source").to_string(), "no such file");
    assert!(Plain.source().is_none());

    assert!(Maybe { source: None }.source().is_none());
    assert_eq!(Maybe { source: Some(io_error()) }.source().unwrap().to_string(), "no such file");
    assert_eq!(Boxed(io_error().into()).source().unwrap().to_string(), "no such file");
}

#[derive(Debug, Error)]
#[error("io failed: {0}")]
struct IoFailed(#[from] io::Error);

#[derive(Debug, Error)]
#[error("parse failed")]
struct ParseFailed {
    #[from]
    source: std::num::ParseIntError,
    // `std::backtrace` is Rust 1.65; the oldest supported compiler tests without it.
    #[cfg(not(varrow_no_backtrace))]
    backtrace: std::backtrace::Backtrace,
}

#[derive(Debug, Error)]
#[error("optional")]
struct OptionalFrom {
    #[from]
    source: Option<io::Error>,
}

fn parse(s: &str) -> Result<u32, ParseFailed> {
    Ok(s.parse::<u32>()?)
}

#[test]
fn from_conversions() {
    let e: IoFailed = io_error().into();
    assert_eq!(e.to_string(), "io failed: no such file");
    assert!(e.source().is_some());

    let e = parse("x").unwrap_err();
    assert_eq!(e.to_string(), "parse failed");
    #[cfg(not(varrow_no_backtrace))]
    let _: &std::backtrace::Backtrace = &e.backtrace;
    assert!(e.source().is_some());

    let e = OptionalFrom::from(io_error());
    assert!(e.source.is_some());
}

#[derive(Debug, Error)]
#[error(transparent)]
struct Transparent(#[from] IoFailed);

#[derive(Debug, Error)]
#[error(transparent)]
struct Forward<T>(T);

#[derive(Debug, Error)]
#[error(transparent)]
struct Borrowing<'a> {
    inner: Lifetimed<'a>,
}

#[derive(Debug, Error)]
#[error("lifetimed {0}")]
struct Lifetimed<'a>(&'a str);

#[test]
fn transparent_forwards_display_and_source() {
    let e = Transparent::from(IoFailed(io_error()));
    assert_eq!(e.to_string(), "io failed: no such file");
    // The source is the wrapped error's source, not the wrapped error.
    assert_eq!(e.source().unwrap().to_string(), "no such file");

    let g = Forward(Middle { source: io_error() });
    assert_eq!(g.to_string(), "middle");
    assert_eq!(g.source().unwrap().to_string(), "no such file");

    let text = String::from("x");
    let b = Borrowing { inner: Lifetimed(&text) };
    assert_eq!(b.to_string(), "lifetimed x");
    assert!(b.source().is_none());
}

// `T` needs only Debug: the display bounds follow the format string.
#[derive(Debug, Error)]
#[error("value {0:?}")]
struct DebugOnly<T>(T);

#[derive(Debug)]
struct NotDisplay;

#[derive(Debug, Error)]
#[error("wrapped {inner}")]
struct Generic<E> {
    #[source]
    inner: E,
}

#[derive(Debug, Error)]
#[error("hex {0:x}")]
struct Hex<T>(T)
where
    T: Copy;

fn is_error<E: std::error::Error>(_: &E) {}

#[test]
fn generics_get_exactly_the_bounds_they_need() {
    let d = DebugOnly(NotDisplay);
    assert_eq!(d.to_string(), "value NotDisplay");
    is_error(&d);

    let g = Generic { inner: io_error() };
    assert_eq!(g.to_string(), "wrapped no such file");
    assert!(g.source().is_some());

    assert_eq!(Hex(255u8).to_string(), "hex ff");
    fn assert_debug<T: Debug>(_: T) {}
    assert_debug(Hex(1u8));
}

// Direction controls, escaped in the format string as the compiler asks,
// reach the message as the characters themselves.
#[derive(Debug, Error)]
#[error("name: \u{2067}{0}\u{2069}")]
struct Isolated(String);

#[derive(Debug, Error)]
#[error("x \u{202A}\u{202B}\u{202C}\u{202D}\u{202E}\u{2066}\u{2067}\u{2068}\u{2069} {code}")]
struct EveryControl {
    code: u8,
}

#[derive(Debug, Error)]
#[error("x \u{202E}y")]
struct NoPlaceholder;

#[test]
fn direction_controls_in_format_strings() {
    assert_eq!(Isolated("abc".into()).to_string(), "name: \u{2067}abc\u{2069}");
    assert_eq!(
        EveryControl { code: 1 }.to_string(),
        "x \u{202A}\u{202B}\u{202C}\u{202D}\u{202E}\u{2066}\u{2067}\u{2068}\u{2069} 1"
    );
    assert_eq!(NoPlaceholder.to_string(), "x \u{202E}y");
}
