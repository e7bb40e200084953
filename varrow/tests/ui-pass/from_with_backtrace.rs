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
    #[error("the source provides the backtrace")]
    Itself(
        #[from]
        #[backtrace]
        Inner,
    ),
}

#[derive(Debug)]
pub struct Inner;

impl std::fmt::Display for Inner {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("inner")
    }
}

impl std::error::Error for Inner {}

fn main() {}
