#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E {
    #[error("cause")]
    cause: std::fmt::Error,
}

fn main() {
    let e = E { cause: std::fmt::Error };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.cause;
}
