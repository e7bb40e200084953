#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[backtrace = 1]
    trace: Backtrace,
}