// A unit struct without attributes: only the empty Error impl.
struct S;
