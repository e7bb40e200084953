#[derive(Debug, varrow::Error)]
#[error("code {}", .0u8)]
pub struct E(u8);

fn main() {
    let e = E(7);
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = e.0;
}
