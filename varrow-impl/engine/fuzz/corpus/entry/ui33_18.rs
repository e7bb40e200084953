#[derive(Debug, Error)]
#[error("lifetimed {0}")]
struct Lifetimed<'a>(&'a str);