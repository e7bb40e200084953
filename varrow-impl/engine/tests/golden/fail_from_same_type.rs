// Two variants converting from one type: the report points at the second one's field.
enum E {
    A(#[from] io::Error),
    B(#[from] io::Error)
}
