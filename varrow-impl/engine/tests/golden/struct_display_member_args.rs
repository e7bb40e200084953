// Explicit arguments `.0` and `.code` become the bindings `_0` and `code`.
#[error("{}-{}", .0, .code)]
struct E(u8, #[source] Inner);
