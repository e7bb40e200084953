// A format string without arguments: Display writes it with write_str.
#[error("oops")]
struct E;
