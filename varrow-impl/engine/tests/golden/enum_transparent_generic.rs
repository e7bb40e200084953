// A transparent attribute on the enum applies to every variant; a generic one gets the bounds.
#[error(transparent)]
enum E<T> {
    Wrapped(T),
    Io(Option<io::Error>)
}
