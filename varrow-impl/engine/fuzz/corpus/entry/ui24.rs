#[derive(Debug, varrow::Error)]
#[error("code {}", .0u8)]
pub struct E(u8);