#[derive(Debug, varrow::Error)]
#[error(transparent)]
#[error(transparent)]
pub struct E(std::fmt::Error);