#[derive(Debug, varrow::Error)]
#[error = "x"]
pub struct E;