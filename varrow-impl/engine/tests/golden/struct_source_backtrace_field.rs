// A field named `backtrace` of type Backtrace is provided, after the source's own provide.
struct E {
    #[source]
    inner: Inner,
    backtrace: Backtrace
}
