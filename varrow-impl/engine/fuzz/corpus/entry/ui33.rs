#[derive(Debug, Error)]
#[error("plain message")]
struct Plain;