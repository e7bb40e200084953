//! Derived `provide` methods: a struct or variant offers its own backtrace,
//! and the source's when it forwards the request.

#![cfg(varrow_nightly)]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::error::request_ref;
use std::ptr;

use varrow::Error;

/// A source with a backtrace of its own.
#[derive(Debug, Error)]
#[error("inner")]
struct Inner {
    backtrace: Backtrace,
}

/// A source without one.
#[derive(Debug, Error)]
#[error("plain")]
struct Plain;

fn inner() -> Inner {
    Inner { backtrace: Backtrace::disabled() }
}

#[derive(Debug, Error)]
#[error("own")]
struct Own {
    backtrace: Backtrace,
}

#[derive(Debug, Error)]
#[error("forwarding")]
struct Forwarding<S: std::error::Error + 'static> {
    #[source]
    source: S,
    backtrace: Backtrace,
}

#[derive(Debug, Error)]
#[error("optional")]
struct Optional {
    #[backtrace]
    trace: Option<Backtrace>,
}

#[test]
fn structs_offer_their_own_backtrace_and_the_sources() {
    let own = Own { backtrace: Backtrace::disabled() };
    assert!(ptr::eq(request_ref::<Backtrace>(&own).unwrap(), &own.backtrace));

    // The source's backtrace is asked for first, so it wins.
    let fwd = Forwarding { source: inner(), backtrace: Backtrace::disabled() };
    assert!(ptr::eq(request_ref::<Backtrace>(&fwd).unwrap(), &fwd.source.backtrace));
    // A source without one leaves the struct's own.
    let plain = Forwarding { source: Plain, backtrace: Backtrace::disabled() };
    assert!(ptr::eq(request_ref::<Backtrace>(&plain).unwrap(), &plain.backtrace));

    assert!(request_ref::<Backtrace>(&Optional { trace: None }).is_none());
    let some = Optional { trace: Some(Backtrace::disabled()) };
    assert!(ptr::eq(request_ref::<Backtrace>(&some).unwrap(), some.trace.as_ref().unwrap()));
}

#[derive(Debug, Error)]
enum Forms {
    /// A backtrace found by its type beside a source: forwards, then its own.
    #[error("a")]
    A { #[source] inner: Inner, backtrace: Backtrace },
    /// One field is source and backtrace: forwards only.
    #[error("b")]
    B(#[from] #[backtrace] Inner),
    /// A marked backtrace beside a source: its own only, no forwarding.
    #[error("c")]
    C { #[source] inner: Inner, #[backtrace] backtrace: Backtrace },
    /// No backtrace: nothing.
    #[error("d")]
    D(#[source] Inner),
}

#[test]
fn enum_arms_provide_what_their_form_says() {
    let a = Forms::A { inner: inner(), backtrace: Backtrace::disabled() };
    let Forms::A { inner: ia, .. } = &a else { unreachable!() };
    assert!(ptr::eq(request_ref::<Backtrace>(&a).unwrap(), &ia.backtrace));

    let b = Forms::from(inner());
    let Forms::B(ib) = &b else { unreachable!() };
    assert!(ptr::eq(request_ref::<Backtrace>(&b).unwrap(), &ib.backtrace));

    let c = Forms::C { inner: inner(), backtrace: Backtrace::disabled() };
    let Forms::C { backtrace: own, .. } = &c else { unreachable!() };
    assert!(ptr::eq(request_ref::<Backtrace>(&c).unwrap(), own));

    assert!(request_ref::<Backtrace>(&Forms::D(inner())).is_none());
}

/// A source whose type is named `Backtrace` but is an error: it is both the
/// source and the backtrace field of the variant, bound once.
mod my {
    #[derive(Debug, varrow::Error)]
    #[error("my backtrace")]
    pub struct Backtrace {
        pub backtrace: std::backtrace::Backtrace,
    }
}

#[derive(Debug, Error)]
enum SameField {
    #[error("v")]
    V(#[source] my::Backtrace),
}

#[test]
fn a_source_that_is_also_the_backtrace_field_is_bound_once() {
    let v = SameField::V(my::Backtrace { backtrace: Backtrace::disabled() });
    let SameField::V(inner) = &v;
    assert!(ptr::eq(request_ref::<Backtrace>(&v).unwrap(), &inner.backtrace));
}
