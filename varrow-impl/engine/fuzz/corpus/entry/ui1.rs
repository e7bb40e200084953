#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[backtrace]
    first: Backtrace,
    #[backtrace]
    second: Backtrace,
}