#[derive(Debug, varrow::Error)]
#[error]
pub struct E;