#[derive(Debug, Error)]
#[error("middle")]
struct Middle {
    source: io::Error,
}