#[derive(Debug, Error)]
enum Generic<T, E> {
    #[error("value {0:?}")]
    Value(T),
    #[error("caused")]
    Caused(#[source] E),
    #[error(transparent)]
    Inner(E),
}