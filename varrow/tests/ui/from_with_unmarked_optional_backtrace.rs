use std::backtrace::Backtrace;

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    source: std::fmt::Error,
    trace: Option<Backtrace>,
}

fn main() {
    let e = E { source: std::fmt::Error, trace: None };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.source;
    let _ = &e.trace;
}
