#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[source]
    cause: std::fmt::Error,
    #[source]
    other: std::fmt::Error,
}