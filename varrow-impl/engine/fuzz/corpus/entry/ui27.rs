#[derive(Debug, varrow::Error)]
#[error(transparent)]
pub struct E {
    cause: std::fmt::Error,
    code: u8,
}