// A transparent generic struct: the field's type gets the Error and Display bounds.
#[error(transparent)]
struct E<T>(T);
