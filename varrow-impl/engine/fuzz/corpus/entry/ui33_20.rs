#[derive(Debug, Error)]
#[error("wrapped {inner}")]
struct Generic<E> {
    #[source]
    inner: E,
}