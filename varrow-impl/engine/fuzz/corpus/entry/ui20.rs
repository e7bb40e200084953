#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    Read,
    Write(u8),
}