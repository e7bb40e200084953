#[derive(Debug, Error)]
#[error("type {r#type}")]
struct RawField {
    r#type: &'static str,
}