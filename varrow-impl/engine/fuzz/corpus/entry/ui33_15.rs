#[derive(Debug, Error)]
#[error(transparent)]
struct Transparent(#[from] IoFailed);