// #[from] on a tuple field: the source, and a From impl that builds the struct by index.
struct E(#[from] io::Error);
