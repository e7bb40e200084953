// An Option source in one variant, none in the other.
enum E {
    Io(#[source] Option<io::Error>),
    Other
}
