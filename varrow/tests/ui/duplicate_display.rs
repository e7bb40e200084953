#[derive(Debug, varrow::Error)]
#[error("first")]
#[error("second")]
pub struct E;

fn main() {
    let _: &dyn std::error::Error = &E;
    let _ = E.to_string();
}
