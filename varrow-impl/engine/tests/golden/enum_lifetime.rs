// A lifetime parameter on the enum: both impls carry it.
enum E<'a> {
    #[error("x")]
    A(&'a str)
}
