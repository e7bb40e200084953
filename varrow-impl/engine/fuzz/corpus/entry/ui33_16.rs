#[derive(Debug, Error)]
#[error(transparent)]
struct Forward<T>(T);