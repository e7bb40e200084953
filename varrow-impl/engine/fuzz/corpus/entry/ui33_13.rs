#[derive(Debug, Error)]
#[error("parse failed")]
struct ParseFailed {
    #[from]
    source: std::num::ParseIntError,
    backtrace: std::backtrace::Backtrace,
}