// The enum's display attribute serves the variants without their own, each against its own fields.
#[error("v{0}")]
enum E<T> {
    A(T),
    #[error("{0:?} {0}")]
    B(T),
    C(u8)
}
