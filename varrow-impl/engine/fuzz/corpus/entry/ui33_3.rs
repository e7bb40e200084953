#[derive(Debug, Error)]
#[error("{} has {} items, first {first}", .name, .items.len())]
struct WithArgs {
    name: String,
    items: Vec<u8>,
    first: u8,
}