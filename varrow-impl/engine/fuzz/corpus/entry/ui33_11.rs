#[derive(Debug, Error)]
#[error("boxed")]
struct Boxed(#[source] Box<dyn std::error::Error + Send + Sync + 'static>);