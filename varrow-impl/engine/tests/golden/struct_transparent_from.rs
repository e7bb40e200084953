// A transparent struct forwards source() and Display to its one field; #[from] adds From.
#[error(transparent)]
struct E(#[from] Inner);
