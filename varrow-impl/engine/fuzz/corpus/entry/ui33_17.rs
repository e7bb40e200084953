#[derive(Debug, Error)]
#[error(transparent)]
struct Borrowing<'a> {
    inner: Lifetimed<'a>,
}