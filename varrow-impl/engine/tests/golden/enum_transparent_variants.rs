// Transparent tuple and named variants forward source() and Display to their field.
enum E {
    #[error(transparent)]
    Other(io::Error),
    #[error(transparent)]
    Named { inner: Inner }
}
