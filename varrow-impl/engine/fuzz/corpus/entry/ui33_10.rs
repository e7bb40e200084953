#[derive(Debug, Error)]
#[error("maybe")]
struct Maybe {
    source: Option<io::Error>,
}