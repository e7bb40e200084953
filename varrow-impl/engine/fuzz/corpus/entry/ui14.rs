#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    cause: std::fmt::Error,
    #[source]
    other: std::fmt::Error,
}