#[derive(Debug, Error)]
#[error("optional")]
struct OptionalFrom {
    #[from]
    source: Option<io::Error>,
}