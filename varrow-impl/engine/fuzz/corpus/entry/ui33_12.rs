#[derive(Debug, Error)]
#[error("io failed: {0}")]
struct IoFailed(#[from] io::Error);