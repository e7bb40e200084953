// The syntax-tree layer: a parse stream over flat tokens, and the nodes of a
// derive input (attributes, visibility, generics, types, paths, fields,
// variants). Nodes point into the one input token buffer, which outlives
// them; they own only small records. Its definitions are split by area:
// syntax_lit.cpp (words and literals), syntax_stream.cpp (the parse
// stream), syntax_attr.cpp (attributes), syntax_type.cpp (types and paths),
// syntax_generics.cpp (generics) and syntax_item.cpp (items).
#pragma once

#include "base.hpp"
#include "error.hpp"
#include "token.hpp"

namespace varrow {

// ---------------------------------------------------------------------------
// Words

bool is_keyword(Str ident);

namespace kw {
inline constexpr Str error = "error", from = "from", source = "source",
                                  backtrace = "backtrace", transparent = "transparent";
}

// ---------------------------------------------------------------------------
// Literals

enum class LitKind : std::uint8_t { Str, ByteStr, CStr, Char, Byte, Int, Float, Bool, Other };
LitKind lit_kind(Str text);
// The suffix of a numeric or string literal ("u8" in `1u8`), or empty.
Str lit_suffix(Str text);
// The value of a string literal, cooked or raw; nullopt when the text is no
// valid string literal or has a suffix. Most literals need nothing unescaped:
// their value is then a part of `text`, else it is written to `scratch`.
Optional<Str> lit_str_value(Str text, String& scratch);
// Source text of a string literal whose value is `value`.
String make_lit_str(Str value);
// What stands for `value` between the quotes of that text, appended to `out`.
void append_lit_str_body(String& out, Str value);
// Whether that is `value` itself: no byte of it is escaped.
bool lit_str_plain(Str value);
// The value of an integer literal without sign, nullopt when it does not fit.
Optional<std::uint64_t> lit_int_value(Str text);

// ---------------------------------------------------------------------------
// Parse stream

// Nesting of groups and types beyond this is refused with an error rather
// than risking the compiler's stack.
inline constexpr std::uint32_t kMaxDepth = 256;

class ParseStream {
 public:
  // `pool` holds the text of the tokens.
  ParseStream(TextPool* pool, const Token* begin, const Token* end, Span end_span, std::uint32_t depth = 0)
      : pool_(pool), pos_(begin), end_(end), end_span_(end_span), depth_(depth) {}
  static ParseStream of(const TokenStream& s) {
    return {s.pool, s.toks.data(), s.toks.data() + s.toks.size(), kCallSite};
  }

  [[nodiscard]] TextPool* pool() const { return pool_; }
  // The text of an identifier or literal of the stream.
  [[nodiscard]] Str text(const Token* t) const {
    VARROW_CHECK(pool_ != nullptr);
    return pool_->text(*t);
  }
  // `t` is an identifier spelt `w`. Most words asked about differ in kind
  // or length, which is told here; the text is compared out of line.
  [[nodiscard]] bool is_word(const Token* t, Str w) const {
    return t->is_ident() && t->text_size() == w.size() && spelt(t, w);
  }

  [[nodiscard]] bool empty() const { return pos_ == end_; }
  [[nodiscard]] const Token* pos() const { return pos_; }
  [[nodiscard]] const Token* end() const { return end_; }
  [[nodiscard]] Span end_span() const { return end_span_; }
  [[nodiscard]] std::uint32_t depth() const { return depth_; }
  [[nodiscard]] TokenRange rest() const { return {pos_, end_}; }
  [[nodiscard]] TokenRange since(const Token* start) const { return {start, pos_}; }

  // The n-th token tree ahead (0 = next), or nullptr past the end.
  [[nodiscard]] const Token* peek(std::size_t n = 0) const {
    if (n == 0) return pos_ < end_ ? pos_ : nullptr;
    return peek_far(n);
  }
  // Like peek, but an invisible group holding exactly one token tree is seen
  // as that tree (what a macro substitution of `$x:literal` produces). The
  // parser asks this of nearly every token, so the next tree outside an
  // invisible group is answered here.
  [[nodiscard]] const Token* peek_seen(std::size_t n = 0) const {
    if (n == 0 && pos_ < end_ && !pos_->is_open(Delimiter::None)) return pos_;
    return peek_seen_far(n);
  }

  [[nodiscard]] bool peek_punct(char c, std::size_t n = 0) const;
  // `chars` as consecutive punctuation, each joint to the next but the last.
  [[nodiscard]] bool peek_puncts(Str chars, std::size_t n = 0) const;
  // peek_puncts("::"), what a path asks after each of its segments, and
  // what it asks next: `after` receives peek_seen(2) when it holds.
  [[nodiscard]] bool peek_path_sep(const Token** after = nullptr) const;
  [[nodiscard]] bool peek_word(Str w, std::size_t n = 0) const;  // any identifier with this text
  [[nodiscard]] bool peek_ident(std::size_t n = 0) const;                     // identifier, not a keyword, not `_`
  [[nodiscard]] bool peek_any_ident(std::size_t n = 0) const;                 // any identifier
  [[nodiscard]] bool peek_lifetime() const;                                   // `'` joint to an identifier
  [[nodiscard]] bool peek_lit(std::size_t n = 0) const;                       // literal, or `true`/`false`, or `-` literal
  [[nodiscard]] bool peek_lit_kind(LitKind k, std::size_t n = 0) const;
  [[nodiscard]] bool peek_group(Delimiter d, std::size_t n = 0) const;
  [[nodiscard]] bool peek_any_group(std::size_t n = 0) const;

  // Consumes one token tree (a whole group); nullptr at the end.
  const Token* next_tree();
  // Consumes what peek_seen(0) shows, i.e. the invisible groups around it too.
  const Token* next_seen();
  void skip_puncts(std::size_t n);

  Expected<const Token*> parse_punct(char c);
  Expected<const Token*> parse_word(Str w);
  Expected<const Token*> parse_any_ident();  // keywords and `_` too
  Expected<const Token*> parse_lifetime();   // returns the identifier token after the `'`
  // An unsuffixed integer used as a tuple index.
  struct Index {
    std::uint32_t value;
    Span span;
  };
  Expected<Index> parse_index();
  // Enters the group of delimiter `d` (any delimiter when nullopt), returning
  // its contents as a stream; `group` receives the Open token.
  Expected<ParseStream> parse_group(Optional<Delimiter> d, const Token** group = nullptr);
  // Consumes the group of delimiter `d` as parse_group does, returning its
  // Open token, without an Expected to make; null, with nothing consumed,
  // where parse_group fails (which then says why).
  const Token* enter_group(Delimiter d);
  // The contents of the group that opens at `open`, one nesting level in.
  [[nodiscard]] ParseStream inside(const Token* open) const {
    return nested(open + 1, open + open->skip(), close_span(open));
  }

  [[nodiscard]] ParseStream fork() const { return *this; }
  void advance_to(const ParseStream& fork) { pos_ = fork.pos_; }
  // Moves to `p`, the start of a tree of the stream past pos() (or its end).
  void skip_to(const Token* p) { pos_ = p; }

  // The span of the next token, or of the end of the scope.
  [[nodiscard]] Span span() const;
  // "expected X" at the next token, or "unexpected end of input, expected X".
  [[nodiscard]] Error expected(Str what) const;
  [[nodiscard]] Error error(Str message) const;
  // A stream one nesting level in.
  [[nodiscard]] ParseStream nested(const Token* begin, const Token* end, Span end_span) const {
    return {pool_, begin, end, end_span, depth_ + 1};
  }

 private:
  [[nodiscard]] const Token* peek_far(std::size_t n) const;
  [[nodiscard]] const Token* peek_seen_far(std::size_t n) const;
  [[nodiscard]] bool spelt(const Token* t, Str w) const;

  TextPool* pool_;
  const Token* pos_;
  const Token* end_;
  Span end_span_;
  std::uint32_t depth_;
};

// Remembers what was tested so the error names every alternative.
class Lookahead {
 public:
  explicit Lookahead(const ParseStream& s) : s_(s) {}
  bool peek_lit_str();
  bool peek_word(Str w);  // displayed as `w`; the text must outlive the lookahead
  [[nodiscard]] Error error() const;

 private:
  // What was asked for, named in the error; a word is shown quoted. The
  // names are static text, so asking costs nothing until there is an error.
  struct Asked {
    Str name;
    bool word;
  };
  static constexpr std::size_t kMaxAsked = 8;
  const ParseStream& s_;
  Asked asked_[kMaxAsked] = {};
  std::size_t count_ = 0;
  void ask(Str name, bool word) {
    VARROW_CHECK(count_ < kMaxAsked);
    asked_[count_++] = Asked{name, word};
  }
};

// ---------------------------------------------------------------------------
// Nodes

namespace syntax {

struct Attribute {
  enum class Form : std::uint8_t { Path, List, NameValue, Other };

  TokenRange tokens;              // `#` to the closing `]`
  bool inner = false;             // `#![...]`
  Form form = Form::Path;
  TokenRange path;                // the path inside the brackets
  const Token* single_ident = nullptr;  // the path when it is one plain identifier
  const Token* list = nullptr;    // List: the Open token of the argument group
  const Token* eq = nullptr;      // NameValue: the `=`
  TokenRange value;               // NameValue: the tokens after `=`
  TextPool* pool = nullptr;       // holds the text of the tokens

  [[nodiscard]] bool is(Str ident) const { return single_ident && pool->text_is(*single_ident, ident); }
  // Fails with "unexpected token in attribute" unless the attribute is a bare path.
  [[nodiscard]] Status require_path_only() const;
  // The argument list as a stream, or the errors for a bare path or `= value`.
  [[nodiscard]] Expected<ParseStream> list_args() const;
  // The path as written, segments joined by `::` ("error", "a::b").
  [[nodiscard]] String path_text() const;
};

struct Type;

// Owns one Type, placed in an item's arena or, for a type parsed on its
// own, on the heap; the arena must outlive the pointer.
class TypePtr {
 public:
  TypePtr() = default;
  // Points to a new Type() in `arena`, or on the heap when there is none;
  // the pointer is empty before.
  void emplace(Arena* arena);
  TypePtr(TypePtr&& o) noexcept : bits_(o.bits_) { o.bits_ = 0; }
  TypePtr& operator=(TypePtr&& o) noexcept {
    if (this != &o) {
      if (bits_) reset();
      bits_ = o.bits_;
      o.bits_ = 0;
    }
    return *this;
  }
  TypePtr(const TypePtr&) = delete;
  TypePtr& operator=(const TypePtr&) = delete;
  ~TypePtr() { reset(); }

  [[nodiscard]] Type* get() const { return reinterpret_cast<Type*>(bits_ & ~kInArena); }
  Type& operator*() const { return *get(); }
  Type* operator->() const { return get(); }
  explicit operator bool() const { return bits_ != 0; }

 private:
  // The pointer, with its lowest bit set when the Type lives in an arena
  // (which frees the room; the Type is only destroyed here).
  static constexpr std::uintptr_t kInArena = 1;
  void reset();
  std::uintptr_t bits_ = 0;
};

struct GenericArgument {
  enum class Kind : std::uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };
  Kind kind = Kind::Type;
  TokenRange tokens;
  const Token* lifetime = nullptr;  // Lifetime: the identifier after the `'`
  TypePtr ty;                       // Type: the type
};

struct PathSegment {
  enum class Args : std::uint8_t { None, Angle, Paren };
  const Token* ident = nullptr;
  Args args = Args::None;
  Vec<GenericArgument> angle;  // Angle: the arguments in order
  TokenRange arg_tokens;               // the arguments with their brackets
  [[nodiscard]] bool args_empty() const { return args == Args::None || (args == Args::Angle && angle.empty()); }
};

struct Path {
  bool leading_colon = false;
  Vec<PathSegment> segments;
  TokenRange tokens;
  // No leading `::`, one segment, no arguments.
  [[nodiscard]] const Token* as_ident() const;
};

struct Type {
  enum class Kind : std::uint8_t {
    Path, Reference, Ptr, Slice, Array, Tuple, Paren, Group,
    BareFn, TraitObject, ImplTrait, Never, Infer, Macro, Verbatim
  };
  Kind kind = Kind::Verbatim;
  bool mut = false;                 // Reference, Ptr
  TokenRange tokens;
  // Path: `qself` is set for `<X as Trait>::Name` and `<X>::Name` (the type
  // X); `path` then holds the segments after the `as` (Trait, Name).
  TypePtr qself;
  Path path;
  const Token* lifetime = nullptr;  // Reference: identifier of the lifetime
  TypePtr elem;                     // Reference, Ptr, Slice, Array, Paren, Group
  Vec<TypePtr> elems;       // Tuple
};

// The type inside the invisible groups a macro's `$t:ty` puts around it.
const Type& ungrouped(const Type& ty);

Expected<TypePtr> parse_type(ParseStream& in);
// A type without `+` bounds (what may follow `as`, or a `&`).
Expected<TypePtr> parse_type_no_bounds(ParseStream& in);
// A path in expression position (`a::b`, `<T as U>::f`, `Vec::<u8>::new`).
Expected<Path> parse_expr_path(ParseStream& in);
// Turbofish arguments `::<...>`; nothing when the stream is not at `::<`.
Status parse_turbofish(ParseStream& in);

struct GenericParam {
  enum class Kind : std::uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Vec<Attribute> attrs;
  const Token* ident = nullptr;  // Lifetime: the identifier after the `'`
  TokenRange head;               // without attributes and default: `'a: 'b`, `T: ?Sized`, `const N: usize`
  TokenRange default_value;      // after `=`, empty when there is none
};

struct WhereClause {
  bool present = false;
  Span where_span;
  Vec<TokenStream> predicates;  // each without its separating comma
  bool trailing_comma = false;
  // `where p1, p2` as written; nothing when there are no predicates.
  void to_tokens(TokenStream& out) const;
  // Appends a predicate, with a `,` before it unless it is the first.
  void push(TokenStream predicate);
};

struct Generics {
  const Token* lt = nullptr;  // the `<`, null without a parameter list
  const Token* gt = nullptr;
  Vec<GenericParam> params;
  WhereClause where_clause;

  [[nodiscard]] bool has_type_param() const;
  // `<'a, T: Bound, const N: usize>` without defaults; nothing without params.
  void impl_generics(TokenStream& out) const;
  // `<'a, T, N>`; nothing without params.
  void ty_generics(TokenStream& out) const;
};

struct Field {
  TokenRange tokens;  // attributes, visibility, name, type, default
  Vec<Attribute> attrs;
  TokenRange vis;
  const Token* ident = nullptr;  // null for a positional field
  TypePtr ty;
  TokenRange default_value;
};

struct Fields {
  enum class Style : std::uint8_t { Named, Unnamed, Unit };
  Style style = Style::Unit;
  Vec<Field> list;
};

struct Variant {
  TokenRange tokens;  // attributes, name, fields, discriminant
  Vec<Attribute> attrs;
  const Token* ident = nullptr;
  Fields fields;
  TokenRange discriminant;  // after `=`, empty when there is none
};

struct DeriveInput {
  enum class Kind : std::uint8_t { Struct, Enum, Union };
  // Room for the item's nodes and lists, and for those of the model built
  // from it, which points into the item and so ends first: one allocation
  // per node cost the parser more than the rest of its work. Declared
  // first, so it goes last.
  mutable Arena arena;
  TextPool* pool = nullptr;  // holds the text of the item's tokens; generation adds to it
  TokenRange tokens;  // the whole item
  Vec<Attribute> attrs;
  TokenRange vis;
  Kind kind = Kind::Struct;
  const Token* ident = nullptr;
  Generics generics;
  Fields fields;                  // Struct, Union
  Vec<Variant> variants;  // Enum
};

// Parses the whole stream as one struct, enum or union; anything after the
// item is an error.
Expected<DeriveInput> parse_derive_input(const TokenStream& input);

// Steps over one expression up to a `,` at its own level (not consumed) or
// the end, without interpreting it; used for discriminants and defaults.
void skip_expr(ParseStream& in);

}  // namespace syntax

}  // namespace varrow
