//! Compile-fail cases: each file in `ui/` misuses the derive once, and its
//! `.stderr` snapshot pins the message and where it points. Regenerate the
//! snapshots with `TRYBUILD=overwrite cargo test -p varrow --test ui`.
//! Each file in `ui-pass/` holds items next to a rule that must derive
//! without an error.

#[test]
fn ui() {
    let t = trybuild::TestCases::new();
    t.compile_fail("tests/ui/*.rs");
    t.pass("tests/ui-pass/*.rs");
}
