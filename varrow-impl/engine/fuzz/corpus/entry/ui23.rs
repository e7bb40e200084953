#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[source(x)]
    cause: std::fmt::Error,
}