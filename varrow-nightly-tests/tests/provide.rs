//! Forwarding a request: generated `provide` methods forward the request to
//! the source with `source.as_dyn_error().provide(request)` before offering
//! their own backtrace, so a caller asking the outer error for a backtrace
//! gets the source's, the one captured closest to the fault.

#![cfg(varrow_nightly)]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::error::{request_ref, Error, Request};
use std::fmt::{self, Display};
use std::ptr;

/// A hand-written error that offers its backtrace.
#[derive(Debug)]
struct Traced {
    backtrace: Backtrace,
}

impl Traced {
    fn new() -> Self {
        Traced { backtrace: Backtrace::disabled() }
    }
}

impl Display for Traced {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("traced")
    }
}

impl Error for Traced {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Backtrace>(&self.backtrace);
    }
}

/// An error without a backtrace of its own: forwarding finds nothing.
#[derive(Debug)]
struct Plain;

impl Display for Plain {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("plain")
    }
}

impl Error for Plain {}

macro_rules! display_as_name {
    ($($ty:ident),*) => {$(
        impl Display for $ty {
            fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
                f.write_str(stringify!($ty))
            }
        }
    )*};
}

/// `#[source] inner` and an unmarked `backtrace` field: forward, then offer
/// its own.
#[derive(Debug)]
struct Outer {
    inner: Traced,
    backtrace: Backtrace,
}

impl Error for Outer {
    fn source(&self) -> Option<&(dyn Error + 'static)> {
        Some(&self.inner)
    }

    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {
        use varrow::__private::AsDynError as _;
        self.inner.as_dyn_error().provide(request);
        request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace);
    }
}

/// A field that is both the source (by name) and the backtrace: forward only.
#[derive(Debug)]
struct Forwarding {
    source: Traced,
}

impl Error for Forwarding {
    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {
        use varrow::__private::AsDynError as _;
        self.source.as_dyn_error().provide(request);
    }
}

/// An optional source: forward through the `if let` binding, a reference.
#[derive(Debug)]
struct MaybeTraced {
    inner: Option<Traced>,
    backtrace: Backtrace,
}

impl Error for MaybeTraced {
    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {
        use varrow::__private::AsDynError as _;
        if let ::core::option::Option::Some(source) = &self.inner {
            source.as_dyn_error().provide(request);
        }
        request.provide_ref::<std::backtrace::Backtrace>(&self.backtrace);
    }
}

/// A boxed trait-object source: the call dereferences to the trait object.
#[derive(Debug)]
struct Boxed {
    source: Box<dyn Error + Send + Sync + 'static>,
}

impl Error for Boxed {
    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {
        use varrow::__private::AsDynError as _;
        self.source.as_dyn_error().provide(request);
    }
}

/// An enum's provide method: the `match` bindings are references.
#[derive(Debug)]
enum Either<T> {
    Wrapped { inner: T, backtrace: Backtrace },
    Boxed(Box<dyn Error + Send + Sync>),
    Nothing,
}

impl<T: Display> Display for Either<T> {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("either")
    }
}

impl<T> Error for Either<T>
where
    T: std::error::Error + 'static,
    Self: ::core::fmt::Debug + ::core::fmt::Display,
{
    fn provide<'_request>(&'_request self, request: &mut std::error::Request<'_request>) {
        #[allow(deprecated)]
        match self {
            Either::Wrapped { backtrace, inner: source, .. } => {
                use varrow::__private::AsDynError as _;
                source.as_dyn_error().provide(request);
                request.provide_ref::<std::backtrace::Backtrace>(backtrace);
            }
            Either::Boxed { 0: source, .. } => {
                use varrow::__private::AsDynError as _;
                source.as_dyn_error().provide(request);
            }
            Either::Nothing => {}
        }
    }
}

display_as_name!(Outer, Forwarding, MaybeTraced, Boxed);

fn is_backtrace_of(found: Option<&Backtrace>, expected: &Backtrace) -> bool {
    found.is_some_and(|found| ptr::eq(found, expected))
}

#[test]
fn forwarded_backtrace_is_found_on_the_outer_error() {
    let outer = Outer { inner: Traced::new(), backtrace: Backtrace::disabled() };
    // The source answers first, so its backtrace wins over the outer one.
    let found = request_ref::<Backtrace>(&outer);
    assert!(is_backtrace_of(found, &outer.inner.backtrace));
    assert!(!is_backtrace_of(found, &outer.backtrace));

    // Through `&dyn Error` as well.
    let dyn_outer: &dyn Error = &outer;
    assert!(is_backtrace_of(request_ref::<Backtrace>(dyn_outer), &outer.inner.backtrace));

    let forwarding = Forwarding { source: Traced::new() };
    assert!(is_backtrace_of(request_ref::<Backtrace>(&forwarding), &forwarding.source.backtrace));
}

#[test]
fn optional_and_boxed_sources() {
    let some = MaybeTraced { inner: Some(Traced::new()), backtrace: Backtrace::disabled() };
    let inner = some.inner.as_ref().unwrap();
    assert!(is_backtrace_of(request_ref::<Backtrace>(&some), &inner.backtrace));

    // No source: the outer error's own backtrace is what is found.
    let none = MaybeTraced { inner: None, backtrace: Backtrace::disabled() };
    assert!(is_backtrace_of(request_ref::<Backtrace>(&none), &none.backtrace));

    let boxed = Boxed { source: Box::new(Traced::new()) };
    let traced = boxed.source.downcast_ref::<Traced>().unwrap();
    assert!(is_backtrace_of(request_ref::<Backtrace>(&boxed), &traced.backtrace));

    // A source that offers nothing: nothing is found.
    assert!(request_ref::<Backtrace>(&Boxed { source: Box::new(Plain) }).is_none());
}

#[test]
fn enum_bindings_forward() {
    let wrapped = Either::Wrapped { inner: Traced::new(), backtrace: Backtrace::disabled() };
    let Either::Wrapped { inner, backtrace } = &wrapped else { unreachable!() };
    let found = request_ref::<Backtrace>(&wrapped);
    assert!(is_backtrace_of(found, &inner.backtrace));
    assert!(!is_backtrace_of(found, backtrace));

    // A source without a backtrace: the variant's own one is found.
    let plain = Either::Wrapped { inner: Plain, backtrace: Backtrace::disabled() };
    let Either::Wrapped { backtrace, .. } = &plain else { unreachable!() };
    assert!(is_backtrace_of(request_ref::<Backtrace>(&plain), backtrace));

    let boxed: Either<Plain> = Either::Boxed(Box::new(Traced::new()));
    let Either::Boxed(source) = &boxed else { unreachable!() };
    let traced = source.downcast_ref::<Traced>().unwrap();
    assert!(is_backtrace_of(request_ref::<Backtrace>(&boxed), &traced.backtrace));

    assert!(request_ref::<Backtrace>(&Either::<Plain>::Nothing).is_none());
}
