#[derive(Debug, Error)]
enum Kinds {
    #[error("unit")]
    Unit,
    #[error("tuple {0} and {1:?}")]
    Tuple(u8, String),
    #[error("named {code} in {path:?}")]
    Named { code: i32, path: String },
    #[error("empty braces")]
    EmptyBraces {},
    #[error("read failed")]
    Read(#[source] io::Error),
    #[error(transparent)]
    Wrapped(#[from] Leaf),
    #[error(transparent)]
    WrappedNamed { inner: io::Error },
}