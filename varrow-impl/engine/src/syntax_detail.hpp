// What the files of the syntax layer share beyond syntax.hpp: helpers of
// one area that another area's parser uses.
#pragma once

#include "syntax.hpp"

namespace varrow {

// An invisible group holding exactly one token tree is seen as that tree.
const Token* see_through(const Token* p);
// The identifier of a lifetime that a macro substituted as `$l:lifetime`: an
// invisible group holding exactly `'` joint to an identifier.
const Token* grouped_lifetime(const Token* p);

namespace syntax {

// `>` that ends `->` or `=>` after `prev`.
bool gt_is_arrow(const Token* prev, const Token* t);
// Steps over tokens up to (not including) a token for which `stop` holds at
// angle-bracket depth 0. `<` and `>` count as brackets; `->` and `=>` do not.
using Stop = bool (*)(const Token* t);
void skip_angled(ParseStream& in, Stop stop);
// About how many comma-separated elements the rest of `in` holds, to size a
// list before it is parsed: the commas outside groups, and one for what
// follows the last. The commas inside angle brackets (`Map<K, V>`) count
// too, which costs a little room and never leaves the list short.
std::size_t count_elements(const ParseStream& in);
// Outer attributes appended to `out`, which a node parses in place, with
// its room in `arena` when there is one.
Status parse_outer_attrs(ParseStream& in, Vec<Attribute>& out, Arena* arena);
// A type, as parse_type reads it, made in the item's `arena` for `out`,
// which is empty; on an error it may hold part of the type.
Status parse_type_in(ParseStream& in, Arena& arena, TypePtr& out);
// `<...>` after an item's name, if any.
Status parse_generics(ParseStream& in, Generics& g, Arena& arena);
// A where clause ends at the body's braces, at `;`, or at the end.
void parse_where_clause(ParseStream& in, WhereClause& w);

}  // namespace syntax
}  // namespace varrow
