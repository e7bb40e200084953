#[derive(Debug, varrow::Error)]
#[error(transparent)]
#[error("read failed")]
pub struct E(std::fmt::Error);