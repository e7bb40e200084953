#[derive(Debug, Error)]
#[error("{kind} then {n}", n = self.items.len() * 2)]
struct NamedArg {
    kind: &'static str,
    items: Vec<u8>,
}