// #[from] on an Option source beside an Option<Backtrace>: From wraps both in Some.
struct E {
    #[from]
    source: Option<io::Error>,
    #[backtrace]
    trace: Option<Backtrace>
}
