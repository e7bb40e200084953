#[derive(Debug, varrow::Error)]
#[error(transparent, x)]
pub struct E(std::fmt::Error);