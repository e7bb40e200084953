#[derive(Debug, Error)]
enum Conversions {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("int")]
    Int {
        #[from]
        source: std::num::ParseIntError,
        backtrace: std::backtrace::Backtrace,
    },
    #[error("maybe")]
    Maybe(#[from] Option<std::fmt::Error>),
}