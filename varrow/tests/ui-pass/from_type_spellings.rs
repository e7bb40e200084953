//! Two `#[from]` variants compare by the type as written: `io::Error` and
//! `std::io::Error` are different spellings, so validation lets them pass.
//! (Both name one type; the `From` implementations generated for them will
//! overlap, which rustc reports on its own.)
#![allow(dead_code)]

use std::io;

#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("short")]
    A(#[from] io::Error),
    #[error("long")]
    B(#[from] std::io::Error),
}

fn main() {}
