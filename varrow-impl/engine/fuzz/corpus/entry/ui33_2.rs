#[derive(Debug, Error)]
#[error("{x} {x:#x} {x:>6}|")]
struct SameFieldTwice {
    x: u32,
}