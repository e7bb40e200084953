// A field named `source` is the source without an attribute; an Option one is returned through `?`.
struct E {
    source: Option<io::Error>
}
