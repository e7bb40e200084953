#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    cause: std::fmt::Error,
    #[from]
    other: std::fmt::Error,
}