#include "fmt.hpp"

#include <cstdint>

#include "ast.hpp"
#include "scan_expr.hpp"

namespace varrow {

// ---------------------------------------------------------------------------
// Explicit named arguments

namespace {

// One expression as the syntax layer parses it. The layer has no grammar for
// expressions yet: it keeps an expression as its unparsed tokens, up to a
// `,` at its own level. A full parser would tell blocks from other
// expressions, and is_parser_full() would then see it.
struct ParsedExpr {
  enum class Kind : std::uint8_t { Block, Verbatim, Other };
  Kind kind = Kind::Verbatim;
  TokenRange tokens;
};

Expected<ParsedExpr> parse_expr(ParseStream& in) {
  const Token* start = in.pos();
  syntax::skip_expr(in);
  if (in.pos() == start) return in.expected("expression");
  return ParsedExpr{ParsedExpr::Kind::Verbatim, in.since(start)};
}

// An identifier, then a `=` that does not begin `==`.
bool peek_named_head(const ParseStream& in, std::size_t n) {
  return in.peek_any_ident(n) && in.peek_punct('=', n + 1) && !in.peek_puncts("==", n + 1);
}

}  // namespace

bool is_parser_full() {
  TextPool pool;
  TokenStream s(pool);
  std::size_t outer = s.open(Delimiter::Brace);
  s.ident("trait");
  s.ident("Trait");
  std::size_t inner = s.open(Delimiter::Brace);
  s.close(inner);
  s.close(outer);
  ParseStream in = ParseStream::of(s);
  auto e = parse_expr(in);
  if (!e || !in.empty()) return false;
  switch (e->kind) {
    case ParsedExpr::Kind::Block: return true;
    case ParsedExpr::Kind::Verbatim: return false;
    case ParsedExpr::Kind::Other: break;
  }
  internal_fault(__FILE__, __LINE__, "a brace group parsed as neither a block nor unparsed tokens");
}

Expected<FmtArguments> try_explicit_named_args(ParseStream& in) {
  FmtArguments out;
  Optional<bool> full;  // asked once per call, when first needed
  while (!in.empty()) {
    auto comma = in.parse_punct(',');
    if (!comma) return comma.error();
    if (in.empty()) break;  // a trailing comma
    if (peek_named_head(in, 0)) {
      auto name = in.parse_any_ident();
      if (!name) return name.error();
      auto eq = in.parse_punct('=');
      if (!eq) return eq.error();
      out.named.insert(in.text(*name));
    }
    if (!full) full = is_parser_full();
    if (*full) {
      ParseStream ahead = in.fork();
      if (parse_expr(ahead)) {
        in.advance_to(ahead);
        continue;
      }
    }
    auto scanned = scan_expr(in);
    if (!scanned) return scanned.error();
  }
  return out;
}

FmtArguments fallback_explicit_named_args(ParseStream& in) {
  FmtArguments out;
  while (!in.empty()) {
    if (in.peek_punct(',') && peek_named_head(in, 1)) {
      in.next_seen();
      out.named.insert(in.text(in.next_seen()));
      in.next_seen();
    } else {
      in.next_tree();
    }
  }
  return out;
}

FmtArguments explicit_named_args(ParseStream& in) {
  ParseStream exact = in.fork();
  auto r = try_explicit_named_args(exact);
  if (r) {
    in.advance_to(exact);
    return move(*r);
  }
  ParseStream lenient = in.fork();
  FmtArguments out = fallback_explicit_named_args(lenient);
  in.advance_to(lenient);
  return out;
}

// ---------------------------------------------------------------------------
// Shorthand expansion

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_word_char(char c) { return is_digit(c) || is_alpha(c) || c == '_'; }

Optional<std::uint32_t> parse_u32(Str digits) {
  std::uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > UINT32_MAX) return nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// The trait selected by the last character of a placeholder's options (after `:`).
Trait trait_for_options_end(char c) {
  switch (c) {
    case '?': return Trait::Debug;
    case 'o': return Trait::Octal;
    case 'x': return Trait::LowerHex;
    case 'X': return Trait::UpperHex;
    case 'p': return Trait::Pointer;
    case 'b': return Trait::Binary;
    case 'e': return Trait::LowerExp;
    case 'E': return Trait::UpperExp;
    default: return Trait::Display;
  }
}

}  // namespace

Str take_int(Str& cursor) {
  std::size_t n = 0;
  while (n < cursor.size() && is_digit(cursor[n])) ++n;
  Str digits = cursor.substr(0, n);
  cursor.remove_prefix(n);
  return digits;
}

Optional<Str> take_ident(Str& cursor) {
  bool raw = cursor.size() >= 2 && cursor[0] == 'r' && cursor[1] == '#';
  std::size_t n = raw ? 2 : 0;
  while (n < cursor.size() && is_word_char(cursor[n])) ++n;
  Str text = cursor.substr(0, n);
  cursor.remove_prefix(n);
  Str word = raw ? text.substr(2) : text;
  if (word.empty() || is_digit(word[0])) return nullopt;
  if (raw && (word == "_" || word == "self" || word == "Self" || word == "super" || word == "crate"))
    return nullopt;
  return text;
}

namespace {

// Fields by member: a named member by its name (the last field of a name
// wins), a positional one by its index.
class FieldsByMember {
 public:
  static constexpr std::uint32_t kNone = NameSet::npos;

  explicit FieldsByMember(const Vec<Field>& fields) {
    by_index_.resize(fields.size(), kNone);
    for (std::uint32_t i = 0; i < fields.size(); ++i) {
      const Member& m = fields[i].member;
      if (m.is_named()) {
        const std::uint32_t k = names_.add(m.ident);
        if (k == field_of_name_.size())
          field_of_name_.push_back(i);
        else
          field_of_name_[k] = i;
      } else if (m.index < by_index_.size()) {
        by_index_[m.index] = i;
      }
    }
  }
  [[nodiscard]] std::uint32_t named(Str name) const {
    const std::uint32_t k = names_.find(name);
    return k == kNone ? kNone : field_of_name_[k];
  }
  [[nodiscard]] std::uint32_t positional(std::uint32_t index) const {
    return index < by_index_.size() ? by_index_[index] : kNone;
  }

 private:
  NameSet names_;
  Vec<std::uint32_t> field_of_name_;
  Vec<std::uint32_t> by_index_;
};

// The `.name` and `.0` shorthands of the arguments name the field bindings
// (`name`, `_0`), wherever the arguments were written: each keeps its
// location and resolves where its field's binding does.
void resolve_shorthands(Display& display, const Vec<Field>& fields, const FieldsByMember& by_member,
                        SpanTable& spans) {
  for (std::uint32_t at : display.shorthands) {
    Token& t = display.args.toks[at];
    const Str text = display.args.text(t);
    std::uint32_t field = FieldsByMember::kNone;
    Str digits = text.substr(1);
    if (!text.empty() && text[0] == '_' && !digits.empty() && take_int(digits).size() == text.size() - 1) {
      if (Optional<std::uint32_t> index = parse_u32(text.substr(1))) field = by_member.positional(*index);
    } else {
      field = by_member.named(text);
    }
    if (field == FieldsByMember::kNone) continue;
    const Span span = spans.resolved_at(t.span, fields[field].member.span);
    if (span != t.span) {
      t.span = span;
      t.flags &= static_cast<std::uint8_t>(~Token::kVerbatim);
    }
  }
}

}  // namespace

void expand_shorthand(Display& display, const Vec<Field>& fields, SpanTable& spans) {
  const FieldsByMember by_member(fields);
  resolve_shorthands(display, fields, by_member, spans);
  const Token& lit = display.format;
  if (!lit.is_literal()) return;
  const Str lit_text = display.args.text(lit);
  if (lit_kind(lit_text) != LitKind::Str || !lit_suffix(lit_text).empty()) return;
  const Optional<String> value = lit_str_value(lit_text);
  if (!value) return;
  const Str text = *value;
  const Span span = lit.span;

  NameSet named;
  {
    ParseStream in = ParseStream::of(display.args);
    named = move(explicit_named_args(in).named);
  }

  constexpr std::uint32_t kNone = FieldsByMember::kNone;

  TokenStream args = display.args;
  bool trailing_comma = !args.empty() && args.toks.back().is_punct(',');
  bool uses_as_display = false;
  Vec<std::uint16_t> trait_bits;  // per field, bit k: Trait k
  trait_bits.resize(fields.size());
  String out;
  out.reserve(text.size() + text.size() / 4);

  // The first `}` at or after `pos`, looked up again only once `pos` has
  // passed it, so the text is searched for `}` once in all.
  std::size_t close_at = text.find('}');
  bool needs_formatting = display.needs_formatting || close_at != Str::npos;

  std::size_t pos = 0;
  while (true) {
    std::size_t open = text.find('{', pos);
    if (open == Str::npos) break;
    needs_formatting = true;
    out.append(text.substr(pos, open + 1 - pos));
    pos = open + 1;
    if (pos < text.size() && text[pos] == '{') {  // `{{`
      out += '{';
      ++pos;
      continue;
    }
    if (pos == text.size()) {
      display.needs_formatting = needs_formatting;
      return;
    }

    Optional<std::uint32_t> field;
    String value_ident;
    Str cursor = text.substr(pos);
    if (is_digit(text[pos])) {
      Str digits = take_int(cursor);
      pos = text.size() - cursor.size();
      Optional<std::uint32_t> index = parse_u32(digits);
      if (!index) {
        display.needs_formatting = needs_formatting;
        return;
      }
      if (by_member.positional(*index) == kNone) {
        // a positional reference to the explicit arguments
        out.append(digits);
        continue;
      }
      field = by_member.positional(*index);
      value_ident = "_";
      append_decimal(value_ident, *index);
    } else if (is_alpha(text[pos]) || text[pos] == '_') {
      Optional<Str> ident = take_ident(cursor);
      if (!ident) {
        display.needs_formatting = needs_formatting;
        return;
      }
      pos = text.size() - cursor.size();
      if (std::uint32_t f = by_member.named(*ident); f != kNone) field = f;
      value_ident = *ident;
    } else {
      continue;  // `{}`, `{:?}`: the explicit arguments in order
    }

    // Where the field's binding lives, for the value's span below.
    Span binding = span;
    if (field) {
      binding = fields[*field].member.span;
      if (close_at != Str::npos && close_at < pos) close_at = text.find('}', pos);
      if (close_at == Str::npos) {
        display.needs_formatting = needs_formatting;
        return;
      }
      Trait t = close_at > pos ? trait_for_options_end(text[close_at - 1]) : Trait::Display;
      trait_bits[*field] |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(t));
    }

    String arg_name = value_ident;
    if (arg_name.view().starts_with("r#")) arg_name[1] = '_';
    out += arg_name;
    if (!named.insert(arg_name)) continue;  // already passed

    if (!trailing_comma) args.punct(',', Spacing::Alone, span);
    args.ident(arg_name, span);
    args.punct('=', Spacing::Alone, span);
    // The value keeps the literal's location, so errors about it point at
    // the format string, but names a field's binding where that lives. The
    // whole expression shares that span, so the compiler shows it as one.
    const Span value_span = spans.resolved_at(span, binding);
    args.ident(value_ident, value_span);
    if (field && pos < text.size() && text[pos] == '}') {
      uses_as_display = true;
      args.punct('.', Spacing::Alone, value_span);
      args.ident("as_display", value_span);
      args.close(args.open(Delimiter::Parenthesis, value_span));
    }
    trailing_comma = false;
  }
  out.append(text.substr(pos));

  // By field index, then by trait order.
  Vec<FieldTrait> traits;
  for (std::uint32_t i = 0; i < trait_bits.size(); ++i)
    for (unsigned k = 0; trait_bits[i] >> k; ++k)
      if (trait_bits[i] >> k & 1u) traits.push_back(FieldTrait{i, static_cast<Trait>(k)});

  display.format = args.make(Kind::Literal, make_lit_str(out), span);
  display.args = move(args);
  display.needs_formatting = needs_formatting;
  display.uses_as_display = uses_as_display;
  display.field_traits = move(traits);
}

}  // namespace varrow
