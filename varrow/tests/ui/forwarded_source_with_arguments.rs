// A misused attribute forwarded through a macro as a `meta` fragment gets
// the message it gets written out, at the same tokens.
macro_rules! define_error {
    ($(#[$m:meta])* struct $name:ident { $( $(#[$fm:meta])* $f:ident : $t:ty ),* }) => {
        #[derive(Debug, varrow::Error)]
        $(#[$m])*
        pub struct $name { $( $(#[$fm])* $f: $t ),* }
    };
}

define_error! {
    #[error("read failed")]
    struct E {
        #[source(io)]
        cause: std::io::Error
    }
}

fn main() {
    let e = E { cause: std::io::Error::other("x") };
    let _: &dyn std::error::Error = &e;
    let _ = e.to_string();
    let _ = e.cause;
}
