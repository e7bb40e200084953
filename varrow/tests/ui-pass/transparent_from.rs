//! A transparent struct whose one field carries `#[from]`.
#![allow(dead_code)]

#[derive(Debug, varrow::Error)]
#[error(transparent)]
pub struct Wrapped(#[from] std::io::Error);

#[derive(Debug, varrow::Error)]
#[error(transparent)]
pub struct Named {
    #[from]
    source: std::fmt::Error,
}

fn main() {}
