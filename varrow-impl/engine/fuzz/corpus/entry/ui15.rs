#[derive(Debug, varrow::Error)]
#[error("read failed")]
#[from]
pub struct E {
    cause: std::fmt::Error,
}