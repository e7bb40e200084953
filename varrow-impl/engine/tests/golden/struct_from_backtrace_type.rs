// A #[from] source whose type is Backtrace: provide forwards to it, From captures nothing.
struct E {
    #[from]
    source: Backtrace
}
