//! Two `#[from]` variants compare by the type as written: `io::Error` and
//! `std::io::Error` are different spellings, so the derive accepts them.
//! Here `io` is a module of this crate, so they are two types as well and
//! the two `From` implementations do not overlap.
#![allow(dead_code)]

mod io {
    #[derive(Debug)]
    pub struct Error;

    impl std::fmt::Display for Error {
        fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
            f.write_str("local io error")
        }
    }

    impl std::error::Error for Error {}
}

#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("short")]
    A(#[from] io::Error),
    #[error("long")]
    B(#[from] std::io::Error),
}

fn main() {
    let _: E = io::Error.into();
    let _: E = std::io::Error::other("x").into();
}
