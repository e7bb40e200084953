// A field without `Display`, shown with `{field}` from a format string the
// macro's caller wrote: the error points at that format string.
macro_rules! coded_error {
    ($name:ident, $msg:literal) => {
        #[derive(Debug, varrow::Error)]
        #[error($msg)]
        pub struct $name {
            code: Code,
        }
    };
}

#[derive(Debug)]
pub struct Code;

coded_error!(Busy, "busy: {code}");

fn main() {}
