// #[from] beside a Backtrace field: From captures the backtrace.
#[error("x")]
struct E {
    #[from]
    source: io::Error,
    backtrace: Backtrace
}
