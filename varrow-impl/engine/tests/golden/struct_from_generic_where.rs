// A generic #[from] source: From keeps the item's where clause but not the inferred bounds.
struct E<T> where T: Clone {
    #[from]
    source: T
}
