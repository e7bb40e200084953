#[derive(Debug, varrow::Error)]
#[error()]
pub struct E;

fn main() {
    let _: &dyn std::error::Error = &E;
    let _ = E.to_string();
}
