#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    source: std::fmt::Error,
    trace: Option<Backtrace>,
}