// An Option<T> source: the inferred bound is on T, after the item's own where clause.
struct E<T> where T: Clone {
    #[source]
    inner: Option<T>
}
