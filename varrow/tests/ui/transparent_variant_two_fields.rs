#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("other")]
    Other,
    #[error(transparent)]
    Read(std::fmt::Error, u8),
}

fn check(e: &E) {
    let _: &dyn std::error::Error = e;
    let _ = e.to_string();
    if let E::Read(cause, code) = e {
        let _ = (cause, code);
    }
}

fn main() {
    check(&E::Other);
    check(&E::Read(std::fmt::Error, 1));
}
