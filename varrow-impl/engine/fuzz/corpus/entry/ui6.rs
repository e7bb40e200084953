#[derive(Debug, varrow::Error)]
#[error("first")]
#[error("second")]
pub struct E;