#[derive(Debug, varrow::Error)]
pub enum E {
    #[error(transparent)]
    Read(#[source] std::fmt::Error),
}