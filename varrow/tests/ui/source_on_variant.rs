#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    #[source]
    Read(std::fmt::Error),
}

fn check(e: &E) {
    let _: &dyn std::error::Error = e;
    let _ = e.to_string();
    let E::Read(cause) = e;
    let _ = cause;
}

fn main() {
    check(&E::Read(std::fmt::Error));
}
