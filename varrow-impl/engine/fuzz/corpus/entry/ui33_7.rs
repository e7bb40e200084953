#[derive(Debug, Error)]
#[error("cannot open {path}")]
struct OpenFailed {
    path: std::path::PathBuf,
    #[source]
    cause: io::Error,
}