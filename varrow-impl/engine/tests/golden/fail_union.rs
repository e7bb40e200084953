// A union is refused; the report covers the whole item, over several lines.
union U {
    a: u8
}
