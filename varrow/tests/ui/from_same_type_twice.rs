use std::fmt;

#[derive(Debug, varrow::Error)]
pub enum E {
    #[error("read failed")]
    Read(#[from] fmt::Error),
    #[error("write failed")]
    Write(#[from] fmt::Error),
}

fn check(e: &E) {
    let _: &dyn std::error::Error = e;
    let _ = e.to_string();
    match e {
        E::Read(cause) | E::Write(cause) => {
            let _ = cause;
        }
    }
}

fn main() {
    check(&E::Read(fmt::Error));
    check(&E::Write(fmt::Error));
}
