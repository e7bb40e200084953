use std::backtrace::Backtrace;

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[backtrace]
    first: Backtrace,
    #[backtrace]
    second: Backtrace,
}

fn main() {
    let e = E { first: Backtrace::capture(), second: Backtrace::capture() };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.first;
    let _ = &e.second;
}
