#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("other")]
    Other,
    #[error(transparent)]
    Read(std::fmt::Error, u8),
}