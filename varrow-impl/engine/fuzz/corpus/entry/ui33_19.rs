#[derive(Debug, Error)]
#[error("value {0:?}")]
struct DebugOnly<T>(T);