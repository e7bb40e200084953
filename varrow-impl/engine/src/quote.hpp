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

// The name of a hole as a writer asks for it (TemplateWriter::to): a hash
// of the literal, worked out as the engine is compiled, so that checking
// that the writer reached the hole it meant is one comparison. Two holes
// of one template never share a hash.
class HoleName {
 public:
  consteval HoleName(const char* name) : hash_(of(name)) {}  // NOLINT: implicit, from the literal
  static constexpr std::uint32_t of(Str name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
  [[nodiscard]] std::uint32_t hash() const { return hash_; }

 private:
  std::uint32_t hash_;
};

class Template {
 public:
  // Templates are short Rust snippets; their groups nest only a few deep.
  static constexpr std::uint32_t kMaxDepth = 16;

  // `text` must lex; `#` followed by an identifier is a hole, any other `#`
  // is an ordinary token (so `#[allow(...)]` stays an attribute).
  explicit Template(Str text);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Appends the template to `out`, holes replaced by the tokens given for
  // their names (a name given no tokens, or not given, emits nothing). The
  // template's text enters the pool of `out` the first time it is emitted
  // there.
  void emit(TokenStream& out, std::initializer_list<Hole> holes = {}, Span span = kCallSite) const;

 private:
  friend class TemplateWriter;

  // A writer goes from one hole to the next a step at a time: it appends
  // the step's tokens as they are, then fixes some of them up (`Fix`: the
  // token's index in the step, above the two bits of what to do). A step
  // is four words of Form::steps: its tokens and its fixes, as ranges of
  // the form's.
  enum StepWord : std::uint32_t { kBegin, kEnd, kFixBegin, kFixEnd, kStepWords };
  enum Fix : std::uint32_t {
    kFixText,   // an identifier or literal: its text's place in the pool
    kFixOpen,   // the Open of a group that holds a hole
    kFixClose,  // its Close: the distances of both ends
    kFixShift = 2,
  };
  // What a writer copies: the tokens written as they are, or (on the way
  // to the encoder, at the call site) the fixed pieces of kMinPrinted
  // tokens or more as Text tokens. The tokens carry the call site and
  // their text's offset in text_; a group with a hole is an unclosed Open
  // and a Close without distances.
  struct Form {
    Vec<Token> toks;
    Vec<std::uint32_t> fixes;
    Vec<std::uint32_t> steps;  // one more than the holes
    bool text = false;  // some fix is kFixText
  };
  // Two words a hole in holes_: the HoleName hash of its name, and the
  // name's offset in text_ above its size's eight bits.
  static constexpr std::uint32_t kHoleWords = 2;
  [[nodiscard]] std::uint32_t hole_count() const { return static_cast<std::uint32_t>(holes_.size() / kHoleWords); }
  [[nodiscard]] Str hole_name(std::uint32_t k) const {
    return Str(text_.data() + (holes_[k * kHoleWords + 1] >> 8), holes_[k * kHoleWords + 1] & 0xFF);
  }

  void compile(Vec<Token>& toks, const Vec<std::uint8_t>& dynamic);
  void add_hole(const Token& t);
  // Prints the fixed piece `r`, whose text `pool` holds, as the printed
  // form's next token.
  void print_run(const TextPool& pool, TokenRange r);

  Form forms_[2];    // plain, printed
  Vec<std::uint32_t> holes_;  // in order
  String text_;
  // The printed pieces, their text in printed_; fixed once compiled.
  PrintedRun* runs_ = nullptr;
  std::uint32_t run_count_ = 0;
  String printed_;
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
  void to(HoleName name);
  // Writes the rest of the template.
  void end();

 private:
  friend class Template;
  // Writes the next step.
  void write();

  const Template& t_;
  TokenStream& out_;
  const Template::Form* form_;
  Span span_;
  std::uint32_t base_ = 0;  // where the template's text starts in the pool
  std::uint32_t step_ = 0;
  std::uint32_t depth_ = 0;
  std::uint8_t tag_ = 0;
  std::size_t open_[Template::kMaxDepth + 1];  // the Opens of the groups with holes, in the output
};

}  // namespace varrow
