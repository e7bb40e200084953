#[derive(Debug, Error)]
#[error("leaf {0}")]
struct Leaf(u8);