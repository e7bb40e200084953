#[derive(varrow::Error)]
pub union U {
    a: u8,
}