#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[source]
    #[source]
    cause: std::fmt::Error,
}