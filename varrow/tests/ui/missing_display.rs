#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    Read,
    Write(u8),
}

fn check(e: &E) {
    let _: &dyn std::error::Error = e;
    let _ = e.to_string();
    if let E::Write(code) = e {
        let _ = code;
    }
}

fn main() {
    check(&E::Read);
    check(&E::Write(1));
}
