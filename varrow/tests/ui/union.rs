use std::fmt;

#[derive(varrow::Error)]
pub union U {
    a: u8,
}

impl fmt::Debug for U {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("U")
    }
}

fn main() {
    let u = U { a: 0 };
    let _: &dyn std::error::Error = &u;
    let _ = u.to_string();
    let _ = unsafe { u.a };
}
