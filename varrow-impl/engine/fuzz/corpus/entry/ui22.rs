#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    #[source]
    Read(std::fmt::Error),
}