#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[backtrace]
    #[backtrace]
    trace: Backtrace,
}