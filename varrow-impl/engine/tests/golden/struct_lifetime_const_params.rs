// Lifetime and const parameters: the impl repeats them, the type names the const by its name.
struct E<'a, const N: usize>(&'a [u8; N]);
