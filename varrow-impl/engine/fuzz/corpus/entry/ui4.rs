#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[error("cause")]
    cause: std::fmt::Error,
}