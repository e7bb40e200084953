// A generic struct without a source: only the Self bounds.
struct E<T>(T);
