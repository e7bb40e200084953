#[derive(Debug, varrow::Error)]
#[backtrace]
pub enum E {
    #[error("read failed")]
    Read,
}