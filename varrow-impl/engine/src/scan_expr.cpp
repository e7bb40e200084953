#include "scan_expr.hpp"

#include <cstddef>
#include <cstdint>

namespace varrow {

namespace {

// ---------------------------------------------------------------------------
// The tables

// What a row looks at. A test that does not match consumes nothing; the
// three required parses (PathExpr, Turbofish, TypeNoBounds) fail the whole
// scan when their parse fails.
enum class Test : std::uint8_t {
  Word,              // the identifier `text` exactly (`r#if` is not `if`)
  Symbol,            // the punctuation `text`, joint but for its last character
  AnyToken,          // any one token tree
  BinaryOperator,    // one of kBinaryOperators
  BraceGroup,        // a `{ ... }` group
  AnyGroup,          // a group of any delimiter, invisible ones too
  Identifier,        // an identifier that is no keyword
  LifetimeToken,     // `'` joint to an identifier
  LiteralToken,      // a literal, `true`, `false`, or `-` and a literal
  NestedBraceGroup,  // a `{ ... }` group while a header waits for its body
  PathExpr,          // required: a path in expression position
  Turbofish,         // `::<...>` if `::` comes next (required then), else nothing
  TypeNoBounds,      // required: a type without `+` bounds
  ExprStart,         // the next token can begin an expression; consumes nothing
  Always,            // consumes nothing
  End,               // the end of the input or a `,`; consumes nothing
};

enum class Act : std::uint8_t {
  Goto,    // make `next` current
  Open,    // one more header waiting for its body; INIT current
  Close,   // one header less; POSTFIX current
  Accept,  // done, if no header waits
};

enum class Table : std::uint8_t {
  Init, Attribute, Label, Postfix, Cast, Async, Block, BreakLabel, BreakValue, Closure,
  ClosureArgs, ClosureRet, ClosureRetType, Const, Continue, Dot, For, IfElse, IfThen, Method,
  Path, Pattern, Range, Raw, Reference, Return,
};
inline constexpr std::size_t kTableCount = static_cast<std::size_t>(Table::Return) + 1;

struct Row {
  Test test;
  Str text;  // Word, Symbol
  Act act;
  Table next;  // Goto
};

constexpr Row go(Test t, Table next) { return {t, {}, Act::Goto, next}; }
constexpr Row word(Str w, Table next) { return {Test::Word, w, Act::Goto, next}; }
constexpr Row sym(Str s, Table next) { return {Test::Symbol, s, Act::Goto, next}; }
constexpr Row word_opens(Str w) { return {Test::Word, w, Act::Open, Table::Init}; }
constexpr Row closes(Test t) { return {t, {}, Act::Close, Table::Postfix}; }
constexpr Row accepts(Test t) { return {t, {}, Act::Accept, Table::Init}; }

using T = Table;

// The start of an operand.
constexpr Row kInit[] = {
    go(Test::AnyGroup, T::Postfix),
    word("async", T::Async),
    word("break", T::BreakLabel),
    word("const", T::Const),
    word("continue", T::Continue),
    word("for", T::For),
    word_opens("if"),
    word("let", T::Pattern),
    word("loop", T::Block),
    word_opens("match"),
    word("move", T::Closure),
    word("return", T::Return),
    word("static", T::Closure),
    word("unsafe", T::Block),
    word_opens("while"),
    word("yield", T::Return),
    word("_", T::Postfix),
    sym("!", T::Init),
    sym("#", T::Attribute),
    sym("&", T::Reference),
    sym("*", T::Init),
    sym("-", T::Init),
    sym("..=", T::Init),
    sym("..", T::Range),
    sym("|", T::ClosureArgs),
    go(Test::LifetimeToken, T::Label),
    go(Test::LiteralToken, T::Postfix),
    go(Test::PathExpr, T::Path),
};

constexpr Row kAttribute[] = {
    go(Test::AnyGroup, T::Init),
};

constexpr Row kLabel[] = {
    sym(":", T::Init),
};

// After a complete operand.
constexpr Row kPostfix[] = {
    word("as", T::Cast),
    sym("..=", T::Init),
    sym("..", T::Range),
    sym(".", T::Dot),
    sym("?", T::Postfix),
    go(Test::BinaryOperator, T::Init),
    sym("=", T::Init),
    go(Test::NestedBraceGroup, T::IfThen),
    go(Test::AnyGroup, T::Postfix),
    accepts(Test::End),
};

constexpr Row kCast[] = {
    go(Test::TypeNoBounds, T::Postfix),
};

constexpr Row kAsync[] = {
    word("move", T::Async),
    sym("|", T::ClosureArgs),
    go(Test::BraceGroup, T::Postfix),
};

constexpr Row kBlock[] = {
    go(Test::BraceGroup, T::Postfix),
};

constexpr Row kBreakLabel[] = {
    go(Test::LifetimeToken, T::BreakValue),
    go(Test::Always, T::BreakValue),
};

constexpr Row kBreakValue[] = {
    go(Test::NestedBraceGroup, T::IfThen),
    go(Test::ExprStart, T::Init),
    go(Test::Always, T::Postfix),
};

constexpr Row kClosure[] = {
    word("async", T::Closure),
    word("move", T::Closure),
    sym(",", T::Closure),
    sym(">", T::Closure),
    sym("|", T::ClosureArgs),
    go(Test::LifetimeToken, T::Closure),
};

constexpr Row kClosureArgs[] = {
    sym("|", T::ClosureRet),
    go(Test::AnyToken, T::ClosureArgs),
};

constexpr Row kClosureRet[] = {
    sym("->", T::ClosureRetType),
    go(Test::Always, T::Init),
};

constexpr Row kClosureRetType[] = {
    go(Test::TypeNoBounds, T::Block),
};

constexpr Row kConst[] = {
    sym("|", T::ClosureArgs),
    go(Test::BraceGroup, T::Postfix),
};

constexpr Row kContinue[] = {
    go(Test::LifetimeToken, T::Postfix),
    go(Test::Always, T::Postfix),
};

constexpr Row kDot[] = {
    word("await", T::Postfix),
    go(Test::Identifier, T::Method),
    go(Test::LiteralToken, T::Postfix),
};

constexpr Row kFor[] = {
    sym("<", T::Closure),
    go(Test::Always, T::Pattern),
};

constexpr Row kIfElse[] = {
    word("if", T::Init),
    closes(Test::BraceGroup),
};

constexpr Row kIfThen[] = {
    word("else", T::IfElse),
    closes(Test::Always),
};

constexpr Row kMethod[] = {
    go(Test::Turbofish, T::Postfix),
};

constexpr Row kPath[] = {
    sym("!=", T::Init),
    sym("!", T::Init),
    go(Test::NestedBraceGroup, T::IfThen),
    go(Test::Always, T::Postfix),
};

// A `let` or `for` pattern, up to `=` or `in`.
constexpr Row kPattern[] = {
    go(Test::AnyGroup, T::Pattern),
    word("box", T::Pattern),
    word_opens("in"),
    word("mut", T::Pattern),
    word("ref", T::Pattern),
    word("_", T::Pattern),
    sym("!", T::Pattern),
    sym("&", T::Pattern),
    sym("..=", T::Pattern),
    sym("..", T::Pattern),
    sym("=", T::Init),
    sym("@", T::Pattern),
    sym("|", T::Pattern),
    go(Test::LiteralToken, T::Pattern),
    go(Test::PathExpr, T::Pattern),
};

constexpr Row kRange[] = {
    sym("..=", T::Init),
    sym("..", T::Range),
    sym(".", T::Dot),
    go(Test::NestedBraceGroup, T::IfThen),
    accepts(Test::End),
    go(Test::Always, T::Init),
};

constexpr Row kRaw[] = {
    word("const", T::Init),
    word("mut", T::Init),
    go(Test::Always, T::Postfix),
};

constexpr Row kReference[] = {
    word("mut", T::Init),
    word("raw", T::Raw),
    go(Test::Always, T::Init),
};

constexpr Row kReturn[] = {
    go(Test::ExprStart, T::Init),
    go(Test::Always, T::Postfix),
};

struct TableDef {
  Table id;
  struct Rows {
    const Row* first;
    std::size_t count;
    template <std::size_t N>
    constexpr Rows(const Row (&rows)[N]) : first(rows), count(N) {}  // NOLINT: implicit by design
    [[nodiscard]] constexpr const Row* begin() const { return first; }
    [[nodiscard]] constexpr const Row* end() const { return first + count; }
    [[nodiscard]] constexpr bool empty() const { return count == 0; }
  };
  Rows rows;
};

// Indexed by Table; each entry names itself so a misplaced one fails the build.
constexpr TableDef kTables[] = {
    {T::Init, kInit},
    {T::Attribute, kAttribute},
    {T::Label, kLabel},
    {T::Postfix, kPostfix},
    {T::Cast, kCast},
    {T::Async, kAsync},
    {T::Block, kBlock},
    {T::BreakLabel, kBreakLabel},
    {T::BreakValue, kBreakValue},
    {T::Closure, kClosure},
    {T::ClosureArgs, kClosureArgs},
    {T::ClosureRet, kClosureRet},
    {T::ClosureRetType, kClosureRetType},
    {T::Const, kConst},
    {T::Continue, kContinue},
    {T::Dot, kDot},
    {T::For, kFor},
    {T::IfElse, kIfElse},
    {T::IfThen, kIfThen},
    {T::Method, kMethod},
    {T::Path, kPath},
    {T::Pattern, kPattern},
    {T::Range, kRange},
    {T::Raw, kRaw},
    {T::Reference, kReference},
    {T::Return, kReturn},
};
static_assert(countof(kTables) == kTableCount);

constexpr std::size_t idx(Table t) { return static_cast<std::size_t>(t); }

// Tried in this order, so that the longer forms win.
constexpr Str kBinaryOperators[] = {
    "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "&&", "||", "<<", ">>",
    "==", "<=", "!=", ">=", "+",  "-",  "*",  "/",  "%",  "^",   "&",   "|",  "<",  ">",
};

// --- Checks of the tables, made by the compiler.

static_assert(countof(kInit) == 28 && countof(kPostfix) == 10 && countof(kPattern) == 15 &&
              countof(kRange) == 6 && countof(kClosure) == 6);

constexpr bool tables_in_place() {
  for (std::size_t i = 0; i < kTableCount; ++i)
    if (idx(kTables[i].id) != i || kTables[i].rows.empty()) return false;
  return true;
}
static_assert(tables_in_place());

constexpr bool words_and_symbols_well_formed() {
  for (const TableDef& t : kTables)
    for (const Row& r : t.rows) {
      bool textual = r.test == Test::Word || r.test == Test::Symbol;
      if (textual == r.text.empty()) return false;
      if (r.test == Test::Symbol && r.text.size() > 3) return false;
    }
  return true;
}
static_assert(words_and_symbols_well_formed());

// `Close` is taken only in IF_THEN and IF_ELSE, which are entered only
// after a NestedBraceGroup, which needs a waiting header: the depth never
// goes below zero.
constexpr bool close_only_after_a_body() {
  for (const TableDef& t : kTables)
    for (const Row& r : t.rows) {
      if (r.act == Act::Close && t.id != T::IfThen && t.id != T::IfElse) return false;
      bool enters_then_or_else = r.act == Act::Goto && (r.next == T::IfThen || r.next == T::IfElse);
      if (enters_then_or_else && r.test != Test::NestedBraceGroup && t.id != T::IfThen) return false;
    }
  return true;
}
static_assert(close_only_after_a_body());

constexpr bool may_consume_nothing(Test t) {
  return t == Test::ExprStart || t == Test::Always || t == Test::End || t == Test::Turbofish;
}

constexpr Table target(const Row& r) {
  switch (r.act) {
    case Act::Open: return T::Init;
    case Act::Close: return T::Postfix;
    case Act::Goto:
    case Act::Accept: break;
  }
  return r.next;
}

// Following only rows that may consume nothing, every path ends: the scan
// consumes a token or finishes within kTableCount steps.
constexpr bool no_idle_cycle() {
  bool ends[kTableCount] = {};  // every idle path from here ends
  for (std::size_t round = 0; round <= kTableCount; ++round) {
    for (const TableDef& t : kTables) {
      bool all = true;
      for (const Row& r : t.rows)
        if (may_consume_nothing(r.test) && r.act != Act::Accept && !ends[idx(target(r))]) all = false;
      ends[idx(t.id)] = all;
    }
  }
  for (bool b : ends)
    if (!b) return false;
  return true;
}
static_assert(no_idle_cycle());

// ---------------------------------------------------------------------------
// Running the tables

struct Scan {
  ParseStream& in;
  std::uint32_t depth = 0;

  // Whether the row's test matches, having consumed what it consumes; or
  // the error of a required parse.
  Expected<bool> matches(const Row& r);
};

Expected<bool> Scan::matches(const Row& r) {
  switch (r.test) {
    case Test::Word:
      if (!in.peek_word(r.text)) return false;
      in.next_seen();
      return true;
    case Test::Symbol:
      if (!in.peek_puncts(r.text)) return false;
      in.skip_puncts(r.text.size());
      return true;
    case Test::AnyToken:
      return in.next_tree() != nullptr;
    case Test::BinaryOperator:
      for (Str op : kBinaryOperators) {
        if (in.peek_puncts(op)) {
          in.skip_puncts(op.size());
          return true;
        }
      }
      return false;
    case Test::BraceGroup:
      if (!in.peek_group(Delimiter::Brace)) return false;
      in.next_seen();
      return true;
    case Test::AnyGroup:
      if (!in.peek_any_group()) return false;
      in.next_tree();
      return true;
    case Test::Identifier:
      if (!in.peek_ident()) return false;
      in.next_seen();
      return true;
    case Test::LifetimeToken:
      if (!in.peek_lifetime()) return false;
      in.skip_puncts(2);
      return true;
    case Test::LiteralToken:
      if (!in.peek_lit()) return false;
      in.skip_puncts(in.peek_punct('-') ? 2 : 1);
      return true;
    case Test::NestedBraceGroup:
      if (depth == 0 || !in.peek_group(Delimiter::Brace)) return false;
      in.next_seen();
      return true;
    case Test::PathExpr: {
      auto p = syntax::parse_expr_path(in);
      if (!p) return p.error();
      return true;
    }
    case Test::Turbofish: {
      auto t = syntax::parse_turbofish(in);
      if (!t) return t.error();
      return true;
    }
    case Test::TypeNoBounds: {
      auto t = syntax::parse_type_no_bounds(in);
      if (!t) return t.error();
      return true;
    }
    case Test::ExprStart:
      return can_begin_expr(in);
    case Test::Always:
      return true;
    case Test::End:
      return in.empty() || in.peek_punct(',');
  }
  return false;
}

bool is_expr_keyword(Str w) {
  static constexpr Str kWords[] = {
      "Self", "async", "box",    "break", "const", "continue", "crate", "false",  "for",   "if",    "let",   "loop",
      "match", "move", "return", "self",  "static", "super",   "true",  "try",    "unsafe", "while", "yield"};
  for (Str k : kWords)
    if (k == w) return true;
  return false;
}

}  // namespace

bool can_begin_expr(const ParseStream& in) {
  const Token* raw = in.peek();
  if (!raw) return false;
  if (raw->is_open()) return true;
  const Token* t = in.peek_seen();
  if (t->is_literal()) return true;
  if (t->is_ident()) {
    const Str text = in.text(t);
    return !is_keyword(text) || is_expr_keyword(text);
  }
  if (in.peek_lifetime()) return true;  // a label: `'a: loop {}`
  if (in.peek_puncts("..") || in.peek_puncts("::")) return true;
  static constexpr Str kPrefix = "!-*&|<#";
  return t->kind == Kind::Punct && kPrefix.find(t->ch) != Str::npos;
}

Status scan_expr(ParseStream& in) {
  Scan scan{in};
  Table current = T::Init;
  std::size_t idle = 0;  // steps in a row that consumed nothing
  while (true) {
    const Token* before = in.pos();
    const Row* hit = nullptr;
    for (const Row& r : kTables[idx(current)].rows) {
      auto m = scan.matches(r);
      if (!m) return m.error();
      if (*m) {
        hit = &r;
        break;
      }
    }
    if (!hit) return in.error("unsupported expression");
    switch (hit->act) {
      case Act::Goto:
        current = hit->next;
        break;
      case Act::Open:
        ++scan.depth;
        current = T::Init;
        break;
      case Act::Close:
        VARROW_CHECK(scan.depth > 0);
        --scan.depth;
        current = T::Postfix;
        break;
      case Act::Accept:
        if (scan.depth == 0) return Ok{};
        return in.error("unsupported expression");
    }
    // The tables have no idle cycle (checked above); this guards the loop.
    idle = in.pos() == before ? idle + 1 : 0;
    VARROW_CHECK(idle <= kTableCount);
  }
}

}  // namespace varrow
