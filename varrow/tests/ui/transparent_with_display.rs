#[derive(Debug, varrow::Error)]
#[error(transparent)]
#[error("read failed")]
pub struct E(std::fmt::Error);

fn main() {
    let e = E(std::fmt::Error);
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.0;
}
