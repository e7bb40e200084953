// A #[source] field: source() returns it.
struct E {
    #[source]
    inner: io::Error
}
