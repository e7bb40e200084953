#[derive(Debug, varrow::Error)]
#[error(transparent)]
pub struct E(#[source] std::fmt::Error);