// An enum with a #[from] variant, a generic source with a backtrace, and a unit variant.
enum E<T> {
    #[error("a")]
    A(#[from] io::Error),
    #[error("b")]
    B {
        #[source]
        inner: T,
        backtrace: Backtrace
    },
    #[error("c")]
    C
}
