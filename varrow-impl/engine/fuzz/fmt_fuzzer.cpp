// Fuzzes the format-string layer: the record of a format string and the
// tokens written from it, explicit named arguments and the expression
// scanner, on any bytes.
//
// Input: one byte choosing the fields (bits 0-2: how many, 0 to 7; bit 3:
// named rather than positional), then the format part, then optionally a NUL
// byte and the argument part. The format part is used as the literal when it
// lexes to exactly one literal token, else as the value of a new plain
// string literal; when it lexes to tokens it is also scanned as arguments.
// The argument part is lexed; text that does not lex gives no arguments.
//
// Besides "no crash, no hang, no sanitizer report", checks what the written
// display promises: the original arguments stay a prefix, groups stay
// balanced, the trait pairs are sorted and refer to real fields, and a
// rewritten literal decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "expand.hpp"
#include "fmt.hpp"
#include "lexer.hpp"
#include "scan_expr.hpp"

namespace {

using namespace varrow;

void require(bool ok) {
  if (!ok) std::abort();
}

bool balanced(const TokenStream& s) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < s.toks.size(); ++i) {
    const Token& t = s.toks[i];
    if (t.is_open()) {
      open.push_back(i);
    } else if (t.is_close()) {
      if (open.empty()) return false;
      std::size_t o = open.back();
      open.pop_back();
      if (s.toks[o].skip() != i - o || t.skip() != i - o || s.toks[o].delim() != t.delim()) return false;
    }
  }
  return open.empty();
}

bool same_token(const TextPool& pool, const Token& a, const Token& b) {
  if (a.has_text() != b.has_text() || (a.has_text() && pool.text(a) != pool.text(b))) return false;
  return a.kind == b.kind && a.ch == b.ch && a.span == b.span && (!a.has_text() || a.w1 == b.w1) &&
         (a.has_text() || a.w0 == b.w0);
}

// Scans the stream argument by argument; every step must consume.
void scan_arguments(const TokenStream& tokens) {
  ParseStream in = ParseStream::of(tokens);
  while (!in.empty()) {
    const Token* before = in.pos();
    Status s = scan_expr(in);
    if (!s) break;
    require(in.empty() || in.peek_punct(','));
    if (in.empty()) break;
    require(in.pos() != before);
    in.next_tree();
  }
}

FieldsByMember make_fields(std::uint8_t config) {
  static constexpr std::string_view kNames[] = {"a", "b", "r#type", "_0", "var", "x", "type"};
  std::size_t n = config & 7u;
  bool named = config & 8u;
  FieldsByMember fields(n);
  for (std::size_t i = 0; i < n; ++i) fields.add(named ? Str(kNames[i]) : Str(), static_cast<std::uint32_t>(i), Span{1});
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const FieldsByMember fields = make_fields(data[0]);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t nul = rest.find('\0');
  std::string_view format_part = rest.substr(0, nul);
  std::string_view args_part = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);

  // Every token of one run shares one pool, as in one derive call.
  TextPool pool;
  TokenStream scratch(pool);
  Token literal;
  Lexed format_lexed = lex(pool, format_part);
  if (!format_lexed.error && format_lexed.tokens.size() == 1 && format_lexed.tokens.toks[0].is_literal()) {
    literal = format_lexed.tokens.toks[0];
    literal.span = Span{2};
  } else {
    literal = scratch.make(Kind::Literal, make_lit_str(format_part), Span{2});
    if (!format_lexed.error) scan_arguments(format_lexed.tokens);
  }

  Lexed args_lexed = lex(pool, args_part);
  TokenStream args(pool);
  if (!args_lexed.error) args = std::move(args_lexed.tokens);
  scan_arguments(args);
  {
    ParseStream in = ParseStream::of(args);
    FmtArguments named = explicit_named_args(in);
    require(in.empty());
    ParseStream lenient = ParseStream::of(args);
    FmtArguments all = fallback_explicit_named_args(lenient);
    // The lenient reading finds every name the exact one does.
    for (varrow::Str n : named.named) require(all.named.contains(n));
  }

  Display d;
  d.format = literal;
  d.args = args;
  d.needs_formatting = !args.empty();
  varrow::SpanTable spans;
  record_format(d, fields, spans);

  // The recorded arguments lie in order inside the value.
  for (std::size_t i = 0; i < d.fmt_args.size(); ++i) {
    const FmtArg& a = d.fmt_args[i];
    require(a.begin < a.end && a.end <= d.value.size());
    if (i) require(d.fmt_args[i - 1].end < a.begin);
  }

  // `::core::write!(__formatter, #format #args)` or `__formatter.write_str(#format)`
  TokenStream out(pool);
  display_to_tokens(out, d);
  require(balanced(out));
  const std::size_t at = d.needs_formatting ? 10 : 4;
  require(out.size() > at + 1);
  const Token& written = out.toks[at];
  require(written.is_literal() && written.span == literal.span);
  TokenStream written_args(pool);
  written_args.append(TokenRange{out.toks.data() + at + 1, out.toks.data() + out.size() - 1});
  if (d.needs_formatting) {
    require(written_args.size() >= args.size());
    for (std::size_t i = 0; i < args.size(); ++i) require(same_token(pool, written_args.toks[i], args.toks[i]));
  }
  require(balanced(written_args));
  String unescaped;
  if (pool.text(written) != pool.text(literal)) require(lit_str_value(pool.text(written), unescaped).has_value());
  if (written_args.size() == args.size()) require(!d.uses_as_display);
  for (std::size_t i = args.size(); i < written_args.size(); ++i)
    require(spans.location(written_args.toks[i].span) == literal.span);
  for (std::size_t i = 0; i < d.field_traits.size(); ++i) {
    require(d.field_traits[i].field < fields.size());
    if (i) require(d.field_traits[i - 1] < d.field_traits[i]);
  }
  for (const FieldTrait& ft : d.field_traits) trait_to_tokens(ft.trait, out);
  return 0;
}
