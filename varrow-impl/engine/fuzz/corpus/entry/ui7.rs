#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    #[from]
    cause: std::fmt::Error,
}