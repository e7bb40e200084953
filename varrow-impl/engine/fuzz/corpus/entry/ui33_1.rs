#[derive(Debug, Error)]
#[error("code {0} ({0:?}) at {1:#x}")]
struct Positional(String, u32);