#[derive(Debug, Error)]
#[error("outer")]
struct Outer {
    #[source]
    inner: Middle,
}