// Variants without display attributes: only the Error impl.
enum E {
    A,
    B(u8)
}
