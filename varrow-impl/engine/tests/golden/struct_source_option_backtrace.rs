// An Option source with a backtrace field: the source provides only when it is Some.
struct E {
    #[source]
    inner: Option<Inner>,
    backtrace: Backtrace
}
