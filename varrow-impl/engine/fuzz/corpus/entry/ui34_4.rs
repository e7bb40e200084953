#[derive(Debug, Error)]
enum Empty {}