// Each way a variant provides a backtrace: its own field, its source, an Option, a source typed `my::Backtrace`.
enum E {
    A {
        #[source]
        inner: Inner,
        #[backtrace]
        backtrace: Backtrace
    },
    B {
        #[from]
        #[backtrace]
        source: Inner
    },
    C {
        #[backtrace]
        trace: Option<Backtrace>
    },
    D(#[source] my::Backtrace)
}
