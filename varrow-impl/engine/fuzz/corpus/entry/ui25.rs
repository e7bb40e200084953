#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[error(transparent)]
    cause: std::fmt::Error,
}