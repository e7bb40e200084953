// A generic source field: `T: std::error::Error + 'static`, and Self must be Debug and Display.
struct E<T> {
    #[source]
    inner: T
}
