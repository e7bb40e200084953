// Generic fields in the format string: Display and Debug bounds merged on T, `as_display()` for Display only.
#[error("{a} and {b:?}")]
struct E<T> {
    a: T,
    b: T
}
