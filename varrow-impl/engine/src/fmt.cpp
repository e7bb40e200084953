#include "fmt.hpp"

#include <cstdint>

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

// ---------------------------------------------------------------------------
// Walking a format string

void walk_format(Str s, FmtHandler& h) {
  std::size_t pos = 0;   // where the search for the next `{` starts
  std::size_t text = 0;  // where the run of text being gathered starts
  // The first `}` at or after the last argument, looked up again only once
  // an argument has passed it, so the string is searched for `}` once in all.
  std::size_t close = s.find('}');
  auto text_up_to = [&](std::size_t to) {
    if (to > text) h.on_text(s.substr(text, to - text));
  };
  while (true) {
    const std::size_t open = s.find('{', pos);
    if (open == Str::npos) break;
    if (open + 1 < s.size() && s[open + 1] == '{') {  // `{{`
      pos = open + 2;
      continue;
    }
    text_up_to(open);
    FmtPlaceholder p;
    p.open = open;
    Str cursor = s.substr(open + 1);
    bool ok = !cursor.empty();
    if (ok && is_digit(cursor[0])) {
      p.arg = FmtPlaceholder::Arg::Index;
      p.text = take_int(cursor);
      const Optional<std::uint32_t> index = parse_u32(p.text);
      ok = index.has_value();
      p.index = index.value_or(0);
    } else if (ok && (is_alpha(cursor[0]) || cursor[0] == '_')) {
      p.arg = FmtPlaceholder::Arg::Name;
      const Optional<Str> ident = take_ident(cursor);
      ok = ident.has_value();
      p.text = ident.value_or(Str());
    }
    if (!ok) {
      h.on_malformed(open);
      return;
    }
    const std::size_t arg_end = s.size() - cursor.size();
    if (close != Str::npos && close < arg_end) close = s.find('}', arg_end);
    p.end = close;
    p.options = s.substr(arg_end, (close == Str::npos ? s.size() : close) - arg_end);
    if (!h.on_placeholder(p)) return;
    pos = close != Str::npos && p.options.find('{') == Str::npos ? close + 1 : arg_end;
    text = pos;
  }
  text_up_to(s.size());
}

// ---------------------------------------------------------------------------
// What the derive does with a format string

FieldsByMember::FieldsByMember(std::size_t count) : count_(base::count32(count)) {
  if (count > kFew) {
    more_.resize(3 * count, kNone);
  } else {
    for (std::size_t i = 0; i < 3 * count; ++i) few_[i] = kNone;
  }
}

void FieldsByMember::add(Str name, std::uint32_t index, Span binding) {
  VARROW_CHECK(size_ < count_);
  std::uint32_t* const w = more_.empty() ? few_ : more_.data();
  const std::uint32_t field = size_++;
  w[field] = binding.id;
  if (!name.empty()) w[2 * count_ + names_.add(name)] = field;
  else if (index < count_) w[count_ + index] = field;
}

std::uint32_t FieldsByMember::named(Str name) const {
  const std::uint32_t k = names_.find(name);
  return k == kNone ? kNone : words()[2 * count_ + k];
}

std::uint32_t FieldsByMember::positional(std::uint32_t index) const {
  return index < count_ ? words()[count_ + index] : kNone;
}

namespace {

// The `.name` and `.0` shorthands of the arguments name the field bindings
// (`name`, `_0`), wherever the arguments were written: each keeps its
// location and resolves where its field's binding does.
void resolve_shorthands(Display& display, const FieldsByMember& fields, SpanTable& spans) {
  display.shorthand_spans.clear();
  display.shorthand_spans.reserve(display.shorthands.size());
  for (std::uint32_t at : display.shorthands) {
    const Token& t = display.args.toks[at];
    const Str text = display.args.text(t);
    std::uint32_t field = FieldsByMember::kNone;
    Str digits = text.substr(1);
    if (!text.empty() && text[0] == '_' && !digits.empty() && take_int(digits).size() == text.size() - 1) {
      if (Optional<std::uint32_t> index = parse_u32(text.substr(1))) field = fields.positional(*index);
    } else {
      field = fields.named(text);
    }
    display.shorthand_spans.push_back(field == FieldsByMember::kNone ? t.span
                                                                     : spans.resolved_at(t.span, fields.binding(field)));
  }
}

// Records the placeholders of one format string as the walk reports them.
// A field's placeholder needs its `}` to find the field's trait: without
// one the string is malformed there.
class FormatRecorder final : public FmtHandler {
 public:
  FormatRecorder(const FieldsByMember& fields, SpanTable& spans, Span span, Str value)
      : fields_(fields), spans_(spans), span_(span), field_count_(fields.size()) {
    if (field_count_ > kFewFields) {
      more_bits_.resize(field_count_, 0);
      trait_bits_ = more_bits_.data();
    }
    // Room for an argument at each `{`, which is one allocation of the size
    // the record keeps unless the string escapes braces.
    std::size_t opens = 0;
    for (std::size_t at = value.find('{'); at != Str::npos; at = value.find('{', at + 1)) ++opens;
    args_.reserve(opens);
    // A brace anywhere is a placeholder, an escaped brace, a stray `}` or a
    // malformed string: written as it is, the text would not be the value.
    needs_formatting_ = opens != 0 || value.find('}') != Str::npos;
  }
  FormatRecorder(const FormatRecorder&) = delete;
  FormatRecorder& operator=(const FormatRecorder&) = delete;

  // The text needs nothing: the braces were seen at the start.
  void on_text(Str) override {}

  bool on_placeholder(const FmtPlaceholder& p) override {
    needs_formatting_ = true;
    FmtArg a;
    if (p.arg == FmtPlaceholder::Arg::Next) return true;  // `{}`, `{:?}`: the explicit arguments in order
    const BindingName positional_name(p.arg == FmtPlaceholder::Arg::Index ? p.index : 0);
    Str name = positional_name;
    String raw;  // a raw name, `r#type` as `r_type`
    if (p.arg == FmtPlaceholder::Arg::Index) {
      a.field = fields_.positional(p.index);
      if (a.field == FmtArg::kNoField) return true;  // a positional reference to the explicit arguments
      a.positional = true;
    } else {
      a.field = fields_.named(p.text);
      name = p.text;
      if (name.starts_with("r#")) {
        raw = name;
        raw[1] = '_';
        name = raw;
      }
    }
    a.begin = static_cast<std::uint32_t>(p.open + 1);
    a.end = static_cast<std::uint32_t>(p.open + 1 + p.text.size());

    // Where the field's binding lives, for the value's span below.
    Span binding = span_;
    if (a.field != FmtArg::kNoField) {
      if (p.end == Str::npos) {
        on_malformed(p.open);
        return false;
      }
      binding = fields_.binding(a.field);
      a.trait = p.options.empty() ? Trait::Display : trait_for_options_end(p.options.back());
      trait_bits_[a.field] |= static_cast<std::uint16_t>(1u << static_cast<unsigned>(a.trait));
    }
    a.passed = names_.insert(name);
    if (a.passed) {
      // The value keeps the literal's location, so errors about it point at
      // the format string, but names a field's binding where that lives.
      a.value_span = spans_.resolved_at(span_, binding);
      a.as_display = a.field != FmtArg::kNoField && p.options.empty();
      uses_as_display_ = uses_as_display_ || a.as_display;
    }
    args_.push_back(a);
    return true;
  }

  // The arguments the user named, passed already.
  void names_passed(NameSet&& names) { names_ = move(names); }

  void on_malformed(std::size_t) override {
    malformed_ = true;
    needs_formatting_ = true;
  }

  // Fills in `display`: all of it when the string was well-formed, else
  // only whether formatting is needed.
  void finish(Display& display, Str value) {
    display.needs_formatting = display.needs_formatting || needs_formatting_;
    if (malformed_) return;
    // The record lives as long as the call, once for each variant of an
    // enum, so what it keeps takes no more room than it needs.
    // By field index, then by trait order.
    std::size_t count = 0;
    for (std::size_t i = 0; i < field_count_; ++i)
      for (unsigned bits = trait_bits_[i]; bits; bits &= bits - 1) ++count;
    Vec<FieldTrait> traits;
    traits.reserve(count);
    for (std::uint32_t i = 0; i < field_count_; ++i)
      for (unsigned k = 0; trait_bits_[i] >> k; ++k)
        if (trait_bits_[i] >> k & 1u) traits.push_back(FieldTrait{i, static_cast<Trait>(k)});
    display.rewritten = true;
    display.value = value;
    if (args_.capacity() == args_.size()) display.fmt_args = move(args_);
    else display.fmt_args = Vec<FmtArg>(args_);
    display.uses_as_display = uses_as_display_;
    display.field_traits = move(traits);
  }

 private:
  const FieldsByMember& fields_;
  SpanTable& spans_;
  Span span_;  // the literal's
  NameSet names_;  // the arguments passed so far: those the user named, then ours
  Vec<FmtArg> args_;
  // Per field, bit k: Trait k; the usual few fields have room here.
  static constexpr std::size_t kFewFields = 16;
  std::uint16_t few_bits_[kFewFields] = {};
  Vec<std::uint16_t> more_bits_;
  std::uint16_t* trait_bits_ = few_bits_;
  std::size_t field_count_;
  bool needs_formatting_ = false;
  bool uses_as_display_ = false;
  bool malformed_ = false;
};

}  // namespace

void record_format(Display& display, const FieldsByMember& fields, SpanTable& spans) {
  resolve_shorthands(display, fields, spans);
  const Token& lit = display.format;
  if (!lit.is_literal()) return;
  const Str lit_text = display.args.text(lit);
  if (lit_kind(lit_text) != LitKind::Str) return;
  String unescaped;
  Optional<Str> value = lit_str_value(lit_text, unescaped);
  if (!value) return;
  // The record keeps the value where the call's text lives: the literal's
  // own, or a copy in the pool.
  if (value->data() == unescaped.data())
    value = display.args.pool->get(display.args.pool->add(*value), static_cast<std::uint32_t>(value->size()));

  FormatRecorder recorder(fields, spans, lit.span, *value);
  if (!display.args.empty()) {
    ParseStream in = ParseStream::of(display.args);
    recorder.names_passed(move(explicit_named_args(in).named));
  }
  walk_format(*value, recorder);
  recorder.finish(display, *value);
}

}  // namespace varrow
