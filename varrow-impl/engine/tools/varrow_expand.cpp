// varrow-expand: runs #[derive(Error)] outside the compiler.
//
//   varrow-expand [FILE]          expand the one item in FILE (or stdin)
//   varrow-expand --display [FILE]
//                                 show what the model recorded of each
//                                 display attribute of the item: the format
//                                 literal and the arguments as written out,
//                                 the renamed placeholders, the two flags
//                                 and the (field, trait) pairs
//   varrow-expand --each FILE...  expand every struct, enum and union found
//                                 in the files, through the C entry, and
//                                 report parse failures (the corpus check)
//
// Exit status: 0 expanded, 1 the derive reported an error (or, with --each,
// some item failed to parse or the engine faulted), 2 usage or I/O problems.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "abi.hpp"
#include "decode.hpp"
#include "ast.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "messages.hpp"
#include "pretty.hpp"
#include "printer.hpp"
#include "varrow/abi.h"

namespace {

using namespace varrow;

std::string str(Str s) { return std::string(s.data(), s.size()); }

// Appends to `out` without clearing it. A read of 0 bytes can mean end of input or an error, so
// the stream's error flag decides the result; on false, `out` may hold part of the data.
bool read_all(std::FILE* f, std::string& out) {
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return !std::ferror(f);
}

bool read_file(const char* path, std::string& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool ok = read_all(f, out);
  std::fclose(f);
  return ok;
}

// Gives `line:column-line:column`, from the start of the error's first token to the end of its
// last. If either token has no range in this map there is no source position to show, hence the
// fixed text.
std::string where(const SourceMap& map, const Error& e) {
  auto a = map.range(e.first), b = map.range(e.last);
  if (!a || !b) return "(call site)";
  LineCol s = map.line_col(a->begin), t = map.line_col(b->end);
  return std::to_string(s.line) + ":" + std::to_string(s.column) + "-" + std::to_string(t.line) + ":" +
         std::to_string(t.column);
}

int expand_one(const char* name, const std::string& text) {
  Lexed lexed = lex(text);
  if (lexed.error) {
    LineCol at = lexed.map.line_col(lexed.error->offset);
    std::fprintf(stderr, "%s:%u:%u: cannot read tokens: %s\n", name, at.line, at.column, str(lexed.error->message).c_str());
    // Text that does not lex counts as an input problem (2), unlike an error from the derive (1).
    return 2;
  }
  Outcome o = run_derive(lexed.tokens);
  if (o.error) {
    std::fprintf(stderr, "error: %s\n --> %s:%s\n", str(o.error->message).c_str(), name, where(lexed.map, *o.error).c_str());
    return 1;
  }
  std::string out = str(print_pretty(o.tokens));
  std::fwrite(out.data(), 1, out.size(), stdout);
  // print_pretty leaves off the final newline, so one is added here; an empty expansion prints
  // nothing at all.
  if (!out.empty() && out.back() != '\n') std::fputc('\n', stdout);
  return 0;
}

// ---------------------------------------------------------------------------
// Display attributes as the model recorded them.

void print_display(const std::string& owner, const Display& d, TextPool& pool) {
  // Indexed by the numeric value of the trait enum, both below for placeholders and for
  // field_traits, so the order here has to follow that enum.
  static constexpr const char* kTraits[] = {"Debug",   "Display", "Octal",    "LowerHex", "UpperHex",
                                            "Pointer", "Binary",  "LowerExp", "UpperExp"};
  // `::core::write!(__formatter, #format #args)` or `__formatter.write_str(#format)`
  TokenStream written(pool);
  display_to_tokens(written, d);
  // Index of the format literal in the shapes above, where each punctuation character is a token
  // of its own. `::core::write!(__formatter,` is ten tokens (four colons, `core`, `write`, `!`,
  // `(`, the name, the comma), so the literal is at 10; `__formatter.write_str(` is four, so it is
  // at 4. A change to what display_to_tokens writes must be matched here.
  const std::size_t at = d.needs_formatting ? 10 : 4;
  TokenStream args(pool);
  // Takes what lies between the literal and the closing parenthesis, which is the last token. For
  // write_str that is 5 up to 5, an empty range, shown as `(none)`.
  args.append(TokenRange{written.toks.data() + at + 1, written.toks.data() + written.size() - 1});
  std::string args_text = args.empty() ? "(none)" : str(print_pretty(args));

  std::string placeholders;
  for (const FmtArg& a : d.fmt_args) {
    placeholders += placeholders.empty() ? "" : "; ";
    placeholders += "{" + str(d.value.substr(a.begin, a.end - a.begin)) + "} -> " + str(ArgName(d, a).view());
    if (a.field != FmtArg::kNoField)
      placeholders += " (field " + std::to_string(a.field) + ", " + kTraits[static_cast<std::size_t>(a.trait)] + ")";
    if (a.passed) placeholders += a.as_display ? ", passed with as_display" : ", passed";
  }
  // An unchanged literal overrides whatever the loop gathered; `(none)` is left for a rewritten
  // literal that has no placeholders.
  if (!d.rewritten) placeholders = "(the literal is written as it is)";
  else if (placeholders.empty()) placeholders = "(none)";
  std::string traits;
  for (const FieldTrait& ft : d.field_traits)
    traits += (traits.empty() ? "(" : ", (") + std::to_string(ft.field) + ", " +
              kTraits[static_cast<std::size_t>(ft.trait)] + ")";
  if (traits.empty()) traits = "(none)";
  std::printf(
      "%s: %s\n  args: %s\n  placeholders: %s\n  needs_formatting: %s\n"
      "  uses_as_display: %s\n  field_traits: %s\n",
      owner.c_str(), str(pool.text(written.toks[at])).c_str(), args_text.c_str(), placeholders.c_str(),
      d.needs_formatting ? "true" : "false", d.uses_as_display ? "true" : "false", traits.c_str());
}

int display_one(const char* name, const std::string& text) {
  Lexed lexed = lex(text);
  if (lexed.error) {
    LineCol at = lexed.map.line_col(lexed.error->offset);
    std::fprintf(stderr, "%s:%u:%u: cannot read tokens: %s\n", name, at.line, at.column, str(lexed.error->message).c_str());
    return 2;
  }
  // Returns 1 so that callers can print the error and leave with the exit status in one statement.
  auto report = [&](const Error& e) {
    std::fprintf(stderr, "error: %s\n --> %s:%s\n", str(e.message).c_str(), name, where(lexed.map, e).c_str());
    return 1;
  };
  auto item = syntax::parse_derive_input(lexed.tokens);
  if (!item) return report(item.error());
  // Optional so that the value can be built inside the try block and still be used after it.
  std::optional<Expected<Input>> input;
  SpanTable spans;
  // The model is called directly here, not through run_derive, so an InternalFault has to be
  // turned into a message and status 1 on the spot.
  try {
    input.emplace(Input::from_parsed(*item, spans));
  } catch (const InternalFault& f) {
    std::fprintf(stderr, "error: %s\n", str(msg(Msg::InternalError, f.what)).c_str());
    return 1;
  }
  // Tests the Expected inside; the optional itself is always filled by now.
  if (!*input) return report(input->error());
  const std::string item_name = str(lexed.tokens.text(*item->ident));
  if (const auto& s = (**input).struct_item) {
    if (s->attrs.display) print_display(item_name, *s->attrs.display, *lexed.tokens.pool);
  } else {
    // Relies on an accepted Input holding an enum whenever it holds no struct. Variants without a
    // display attribute are passed over, and an item with none prints nothing and still ends with
    // 0.
    for (const Variant& v : (**input).enum_item->variants)
      if (v.attrs.display)
        print_display(item_name + "::" + str(lexed.tokens.text(v.ident)), *v.attrs.display, *lexed.tokens.pool);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The corpus check: find items in real source files.

struct Stats {
  std::size_t files = 0, unreadable = 0, items = 0, structs = 0, enums = 0, unions = 0;
  // These need not add up to `items`: an internal error reported outside a macro counts as both
  // rejected and a fault, and faults also include items inside macros.
  std::size_t expanded = 0, rejected = 0, parse_failures = 0, faults = 0;
  // Items inside macro invocations: run for robustness, but their input
  // need not be Rust, so failing to parse them is no fault.
  std::size_t macro_items = 0, macro_unparsed = 0;
};

// `i` is where the item starts once its attributes and visibility are included. The first test
// also keeps `t[i - 1]` from reading before the vector when `i` is 0.
bool is_item_start_boundary(const Vec<Token>& t, std::size_t i, std::size_t group_begin) {
  if (i == group_begin) return true;
  const Token& p = t[i - 1];
  return p.is_punct(';') || p.is_close() || p.is_open(Delimiter::Brace);
}

// Index just past the item whose keyword is at `k`, or 0 when it does not
// look like a complete item.
std::size_t item_end(const Vec<Token>& t, std::size_t k, std::size_t end) {
  // For `struct P(u8);` at 0, the walk starts at the `(` at 2, whose skip of 2 leads past the `)`
  // to the `;` at 5, and the result is 6. The result always lies beyond the keyword, which leaves
  // 0 free to mean failure.
  std::size_t i = k + 2;  // keyword and name
  int angle = 0;
  while (i < end) {
    const Token& x = t[i];
    // The `>` of `->` or `=>` closes no generics. In `struct S<F: Fn() -> u8, const N: usize =
    // {3}> {}` counting it would bring the depth to 0 early, and `{3}` would be taken for the
    // body.
    bool arrow = x.is_punct('>') && t[i - 1].joint() && (t[i - 1].is_punct('-') || t[i - 1].is_punct('='));
    if (x.is_punct('<')) ++angle;
    else if (x.is_punct('>') && !arrow && angle > 0) --angle;
    else if (angle == 0 && x.is_open(Delimiter::Brace)) return i + x.skip() + 1;
    else if (angle == 0 && x.is_punct(';')) return i + 1;
    i += x.is_open() ? x.skip() + 1 : 1;
  }
  return 0;
}

// Groups are stored flat, so this also sees a `$` nested at any depth. Such tokens are a macro
// template, not a finished item.
bool has_dollar(const Vec<Token>& t, std::size_t b, std::size_t e) {
  for (std::size_t i = b; i < e; ++i)
    if (t[i].is_punct('$')) return true;
  return false;
}

void scan_items(const char* name, const Lexed& lexed, Stats& st) {
  const Vec<Token>& t = lexed.tokens.toks;
  auto word = [&](const Token& x, Str w) { return x.is_ident() && lexed.tokens.text(x) == w; };
  auto text = [&](const Token& x) { return str(lexed.tokens.text(x)); };
  // Walk every group level, noting which lie inside macro invocations.
  struct Level {
    std::size_t begin, end;
    bool in_macro;
  };
  // An explicit stack instead of recursion. The group pushed last is walked first, so items are
  // not met in source order.
  std::vector<Level> work{{0, t.size(), false}};
  while (!work.empty()) {
    // Copies the entry; a reference would dangle after the pop_back below.
    auto [begin, end, in_macro] = work.back();
    work.pop_back();
    for (std::size_t i = begin; i < end; i += t[i].is_open() ? t[i].skip() + 1 : 1) {
      const Token& x = t[i];
      if (x.is_open()) {
        // Matches `name!` directly before the group. In `macro_rules! m { .. }` the token before
        // the brace is `m`, so that body is not marked, and has_dollar filters out its templates.
        bool macro_body = i >= 2 && t[i - 1].is_punct('!') && t[i - 2].is_ident();
        // The range leaves out both delimiters. The macro mark is passed down to all nested
        // groups.
        work.push_back({i + 1, i + x.skip(), in_macro || macro_body});
        continue;
      }
      bool kw = word(x, "struct") || word(x, "enum") || word(x, "union");
      if (!kw || i + 1 >= end || !t[i + 1].is_ident()) continue;
      // `union` is an ordinary identifier elsewhere in Rust, so a name alone is not enough; a
      // brace or `<` must follow it.
      if (word(x, "union") && !(i + 2 < end && (t[i + 2].is_open(Delimiter::Brace) || t[i + 2].is_punct('<'))))
        continue;
      // Back over the visibility and the outer attributes.
      std::size_t s = i;
      if (s > begin && t[s - 1].is_close() && t[s - 1].delim() == Delimiter::Parenthesis) {
        // On a closing token skip() counts back to its opener. In `pub(crate) struct` the keyword
        // is at 4, the `)` at 3 has skip 2, the `(` is at 1, and the item starts at 0.
        std::size_t open = s - 1 - t[s - 1].skip();
        if (open > begin && word(t[open - 1], "pub")) s = open - 1;
      } else if (s > begin && (word(t[s - 1], "pub") || word(t[s - 1], "crate"))) {
        s -= 1;
      }
      // An attribute is `#` and a bracket group; a `#!` inner one ends the walk.
      while (s > begin && t[s - 1].is_close() && t[s - 1].delim() == Delimiter::Bracket) {
        std::size_t open = s - 1 - t[s - 1].skip();
        if (open == begin || !t[open - 1].is_punct('#')) break;
        s = open - 1;
      }
      if (!is_item_start_boundary(t, s, begin)) continue;
      std::size_t e = item_end(t, i, end);
      if (e == 0 || has_dollar(t, s, e)) continue;

      if (in_macro) {
        ++st.macro_items;
      } else {
        ++st.items;
        (word(x, "struct") ? st.structs : word(x, "enum") ? st.enums : st.unions)++;
      }
      // Shares the file's pool and copies its tokens, so error positions can still be looked up in
      // lexed.map.
      TokenStream item(*lexed.tokens.pool);
      item.append(TokenRange{t.data() + s, t.data() + e});

      // VARROW_CORPUS_DUMP=DIR keeps every 8th item as a fuzzing seed.
      if (const char* dump = std::getenv("VARROW_CORPUS_DUMP"); dump && st.items % 8 == 0 && !in_macro) {
        // The counter was raised just above, so the first file is item8, then item16. It runs on
        // across input files, which keeps the names distinct. The directory must exist already; a
        // failed open is skipped silently.
        std::string path = std::string(dump) + "/item" + std::to_string(st.items);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
          std::string text = "\x02" + str(print(item));  // first byte: read the rest as Rust text
          std::fwrite(text.data(), 1, text.size(), f);
          std::fclose(f);
        }
      }
      // Each item runs twice: directly, to learn whether it parsed and with what error, and then
      // encoded through the C entry, to check that the reply decodes.
      Outcome o = run_derive(item);
      Vec<std::uint8_t> wire = encode_input(item);
      varrow_buf out{nullptr, 0};
      int status = varrow_expand(wire.data(), wire.size(), &out);
      // The engine's output refers to the input as it was sent, span ids and all.
      String why;
      TextPool pool;
      auto sent = decode_input(pool, wire.data(), wire.size(), &why);
      // Must come before varrow_free, since it reads the output buffer. The `&&` order keeps
      // decode_output from running after a bad status or without a decoded input.
      bool decoded = status == VARROW_OK && sent && decode_output(pool, out.ptr, out.len, &why, &*sent).has_value();
      varrow_free(out);
      // A fault is tested first and hides the direct outcome, so such an item counts as neither
      // expanded nor rejected.
      if (!decoded) {
        ++st.faults;
        std::fprintf(stderr, "%s: engine fault on `%s %s` (status %d)\n", name, text(x).c_str(), text(t[i + 1]).c_str(),
                     status);
      } else if (!o.parsed && in_macro) {
        ++st.macro_unparsed;
        if (std::getenv("VARROW_CORPUS_VERBOSE"))
          std::fprintf(stderr, "%s:%s: (in a macro) %s\n", name, where(lexed.map, *o.error).c_str(), str(o.error->message).c_str());
      } else if (!o.parsed) {
        ++st.parse_failures;
        std::fprintf(stderr, "%s:%s: parse failure on `%s %s`: %s\n", name, where(lexed.map, *o.error).c_str(),
                     text(x).c_str(), text(t[i + 1]).c_str(), str(o.error->message).c_str());
      } else if (o.error) {
        if (!in_macro) ++st.rejected;
        // The message formatted with an empty argument serves as the prefix to look for, which
        // works only while the argument stands at the end of that message.
        if (o.error->message.view().starts_with(msg(Msg::InternalError, ""))) {
          ++st.faults;
          std::fprintf(stderr, "%s: %s\n", name, str(o.error->message).c_str());
        }
      } else if (!in_macro) {
        ++st.expanded;
      }
    }
  }
}

int expand_each(int argc, char** argv) {
  Stats st;
  for (int i = 0; i < argc; ++i) {
    std::string text;
    if (!read_file(argv[i], text)) {
      std::fprintf(stderr, "%s: cannot read\n", argv[i]);
      // An unreadable file ends the whole run without totals, whereas one that does not lex is
      // only counted and leaves the exit status alone.
      return 2;
    }
    ++st.files;
    Lexed lexed = lex(text);
    if (lexed.error) {
      ++st.unreadable;
      continue;
    }
    scan_items(argv[i], lexed, st);
  }
  std::printf(
      "files: %zu (not lexable: %zu)\nitems: %zu (structs %zu, enums %zu, unions %zu)\n"
      "expanded: %zu, rejected by the derive: %zu, parse failures: %zu, engine faults: %zu\n"
      "also run: %zu items inside macro invocations (%zu of them not item syntax)\n",
      st.files, st.unreadable, st.items, st.structs, st.enums, st.unions, st.expanded, st.rejected, st.parse_failures,
      st.faults, st.macro_items, st.macro_unparsed);
  // Rejections by the derive are expected in real code and do not fail the check.
  return st.parse_failures || st.faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--each") == 0) return expand_each(argc - 2, argv + 2);
  bool display = argc >= 2 && std::strcmp(argv[1], "--display") == 0;
  if (display) {
    // Drops the option so that FILE is at argv[1] in both modes.
    --argc;
    ++argv;
  }
  // A lone `-` is let through and means stdin; any other argument with a leading dash is taken as
  // an unknown option.
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fprintf(stderr,
                 "usage: varrow-expand [FILE]\n       varrow-expand --display [FILE]\n"
                 "       varrow-expand --each FILE...\n");
    return 2;
  }
  std::string text;
  const char* name = argc == 2 && std::strcmp(argv[1], "-") != 0 ? argv[1] : "<stdin>";
  bool ok = argc == 2 && std::strcmp(argv[1], "-") != 0 ? read_file(argv[1], text) : read_all(stdin, text);
  if (!ok) {
    std::fprintf(stderr, "%s: cannot read\n", name);
    return 2;
  }
  return display ? display_one(name, text) : expand_one(name, text);
}
