#[derive(Debug, Error)]
#[error("{kind} at line {line}")]
enum Inherited {
    Syntax { kind: &'static str, line: u32 },
    Lexical { line: u32, kind: char },
    #[error("override {0}")]
    Own(u8),
}