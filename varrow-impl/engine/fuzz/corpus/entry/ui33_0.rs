#[derive(Debug, Error)]
#[error("bad header {expected}, found {found:?}")]
struct Named {
    expected: String,
    found: Option<u8>,
}