#[derive(Debug, Error)]
#[error("hex {0:x}")]
struct Hex<T>(T)
where
    T: Copy;