// An Option<Backtrace> field marked #[backtrace]: provided when it is Some.
struct E {
    #[backtrace]
    trace: Option<Backtrace>
}
