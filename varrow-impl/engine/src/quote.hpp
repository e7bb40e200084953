// Token templates: Rust text with `#name` holes, lexed once and filled per
// call. Every token a template creates carries one span (the call site by
// default); interpolated tokens keep their own.
#pragma once

#include <initializer_list>

#include "token.hpp"

namespace varrow {

// What fills one hole: tokens of the output's pool. A hole whose tokens the
// caller writes itself goes through a TemplateWriter.
struct Hole {
  Str name;
  TokenRange tokens;
  const TextPool* pool = nullptr;  // of `tokens`, when known

  Hole(Str n, TokenRange t) : name(n), tokens(t) {}
  Hole(Str n, const TokenStream& s) : name(n), tokens(s.range()), pool(s.pool) {}
};

class TemplateWriter;

class Template {
 public:
  // Templates are short Rust snippets; their groups nest only a few deep.
  static constexpr std::uint32_t kMaxDepth = 16;

  // `text` must lex; `#` followed by an identifier is a hole, any other `#`
  // is an ordinary token (so `#[allow(...)]` stays an attribute).
  explicit Template(Str text);
  ~Template() {
    std::free(pieces_);
    std::free(runs_);
  }
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Appends the template to `out`, holes replaced by the tokens given for
  // their names (a name given no tokens, or not given, emits nothing). The
  // template's text enters the pool of `out` the first time it is emitted
  // there.
  void emit(TokenStream& out, std::initializer_list<Hole> holes = {}, Span span = kCallSite) const;

 private:
  friend class TemplateWriter;

  void print_pieces();

  // A stretch of the template: tokens copied as they are (perhaps none),
  // then what ends it: a hole, an end of a group that holds a hole (whose
  // distance to its other end is known only then), or the template's end.
  // The last piece is an empty End, where a writer stays once done.
  struct Piece {
    enum class Then : std::uint8_t { Hole, Open, Close, End };
    Then then;
    char delim = 0;            // Open: the Delimiter
    std::uint32_t begin, end;  // the tokens, a range of toks_
    // The range of texts_ that lists their identifiers and literals.
    std::uint32_t texts_begin = 0, texts_end = 0;
    // kMinPrinted tokens or more: their printed form, runs_[run].
    std::uint32_t run = kNoRun;
    std::uint32_t name_begin = 0, name_end = 0;  // Hole: its name in text_
  };
  static constexpr std::uint32_t kNoRun = UINT32_MAX;

  // The tokens with their text in text_ (offsets from 0) and no spans. A
  // group without holes has its distances set, one with holes gets them as
  // it is emitted; a hole is an Ident token with `ch` set to the hole mark.
  Vec<Token> toks_;
  Piece* pieces_ = nullptr;  // fixed once compiled: a plain array
  std::uint32_t piece_count_ = 0;
  Vec<std::uint32_t> texts_;  // indices into toks_
  String text_;
  // The printed pieces, their text in printed_; fixed once compiled.
  PrintedRun* runs_ = nullptr;
  String printed_;
  // Some identifier or literal lies outside the printed pieces.
  bool text_outside_runs_ = false;
};

// Writes a template a stretch at a time, for a caller that writes what
// goes in each hole itself, straight into the output, in the order the
// holes appear:
//
//   TemplateWriter w(arm_t, out);  // "#path { #member: source, .. } =>"
//   w.to("path");
//   variant_path(out, g, a);
//   w.to("member");
//   member_to_tokens(out, m);
//   w.end();
//
// Reaching a hole by another name than the next one's, or ending with a
// hole not reached, is an internal fault.
class TemplateWriter {
 public:
  TemplateWriter(const Template& t, TokenStream& out, Span span = kCallSite);
  TemplateWriter(const TemplateWriter&) = delete;
  TemplateWriter& operator=(const TemplateWriter&) = delete;

  // Writes the template up to the hole `name`, the next one.
  void to(Str name);
  // Writes the rest of the template.
  void end();

 private:
  friend class Template;
  // Writes up to the next hole and gives its name; false when it has
  // written the rest instead.
  bool next(Str* hole);

  const Template& t_;
  TokenStream& out_;
  Span span_;
  std::uint32_t base_ = 0;  // where the template's text starts in the pool
  std::uint32_t piece_ = 0;
  std::uint32_t depth_ = 0;
  std::uint8_t tag_ = 0;
  bool printed_ = false;  // the fixed pieces go as Text tokens
  std::size_t open_[Template::kMaxDepth + 1];  // the Opens of the groups with holes, in the output
};

}  // namespace varrow
