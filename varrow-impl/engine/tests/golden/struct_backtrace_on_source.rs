// #[backtrace] on the source field: provide forwards to the source.
struct E {
    #[backtrace]
    source: Inner
}
