#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[from]
    cause: std::fmt::Error,
    #[source]
    other: std::fmt::Error,
}

fn main() {
    let e = E { cause: std::fmt::Error, other: std::fmt::Error };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.cause;
    let _ = &e.other;
}
