//! A `#[from]` field beside a backtrace: by type, or marked `#[backtrace]`.
#![allow(dead_code)]

use std::backtrace::Backtrace;

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct ByType {
    #[from]
    source: std::io::Error,
    backtrace: Backtrace,
}

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct Marked {
    #[from]
    source: std::io::Error,
    #[backtrace]
    trace: Option<Backtrace>,
}

#[derive(Debug, varrow::Error)]
pub enum Variants {
    #[error("tuple")]
    Tuple(#[from] std::io::Error, Backtrace),
    #[error("the source is the backtrace")]
    Itself(
        #[from]
        #[backtrace]
        Backtrace,
    ),
}

fn main() {}
