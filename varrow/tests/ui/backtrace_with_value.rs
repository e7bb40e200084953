use std::backtrace::Backtrace;

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[backtrace = 1]
    trace: Backtrace,
}

fn main() {
    let e = E { trace: Backtrace::capture() };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.trace;
}
