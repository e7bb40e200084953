#[derive(Debug, varrow::Error)]
#[error(transparent)]
pub struct E {
    cause: std::fmt::Error,
    code: u8,
}

fn main() {
    let e = E { cause: std::fmt::Error, code: 1 };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.cause;
    let _ = &e.code;
}
