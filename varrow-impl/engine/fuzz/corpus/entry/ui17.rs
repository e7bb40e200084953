#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    Read(#[from] fmt::Error),
    #[error("write failed")]
    Write(#[from] fmt::Error),
}