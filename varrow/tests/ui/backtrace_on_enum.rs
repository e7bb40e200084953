#[derive(Debug, varrow::Error)]
#[backtrace]
pub enum E {
    #[error("read failed")]
    Read,
}

fn check(e: &E) {
    let _: &dyn std::error::Error = e;
    let _ = e.to_string();
}

fn main() {
    check(&E::Read);
}
