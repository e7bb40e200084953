//! Errors derived in a crate without the feature gate (this package's
//! library) provide their backtraces all the same.

#![cfg(varrow_nightly)]
#![feature(error_generic_member_access)]
#![deny(warnings)]

use std::backtrace::Backtrace;
use std::error::request_ref;
use std::ptr;

use varrow_nightly_tests::ungated::{Outer, WithBt};

#[test]
fn derived_without_the_gate_still_provides() {
    let inner = WithBt { backtrace: Backtrace::disabled() };
    let own = request_ref::<Backtrace>(&inner).expect("the struct's own backtrace");
    assert!(ptr::eq(own, &inner.backtrace));

    let outer = Outer::from(WithBt { backtrace: Backtrace::disabled() });
    let Outer::Wrapped { source, .. } = &outer else { unreachable!() };
    // The source is asked first.
    let through = request_ref::<Backtrace>(&outer).expect("the source's backtrace");
    assert!(ptr::eq(through, &source.backtrace));

    let own = Outer::Own(Backtrace::disabled());
    let Outer::Own(bt) = &own else { unreachable!() };
    assert!(ptr::eq(request_ref::<Backtrace>(&own).unwrap(), bt));
}
