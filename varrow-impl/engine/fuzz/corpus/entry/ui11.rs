#[derive(Debug, varrow::Error)]
#[error(42)]
pub struct E;