// An enum without variants: Display matches on `*self` with no arms.
enum E {}
