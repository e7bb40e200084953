#[derive(Debug, Error)]
#[error("{{literal}} {{0}} {0}")]
struct Escaped(u8);