use std::borrow::Cow;

#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E<'a> {
    #[source]
    cause: Cow<'a, str>,
}

fn main() {
    let e = E { cause: Cow::Borrowed("x") };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = &e.cause;
}
