#include "quote.hpp"

#include "printer.hpp"

namespace varrow {

namespace {
// Marks a hole inside a compiled template: an identifier token with this
// punctuation character, which no lexed identifier carries.
constexpr char kHoleMark = '#';

constexpr bool template_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool template_word_char(char c) { return template_word_start(c) || (c >= '0' && c <= '9'); }

}  // namespace

// A template is the engine's own Rust text: words, lifetimes, punctuation,
// groups and plain string literals, never a comment. It is read here as
// Rust's lexer reads those (a punctuation character is joint exactly when
// another follows at once), so the engine needs no lexer of its own inside
// the compiler; `#name` becomes one marked identifier.
Template::Template(Str text) {
  Vec<Token> toks;
  char opened[Template::kMaxDepth];  // the Delimiter of each open group
  std::uint32_t depth = 0;
  auto word_end = [&](std::size_t i) {
    while (i < text.size() && template_word_char(text[i])) ++i;
    return i;
  };
  auto push_text = [&](Kind kind, std::size_t begin, std::size_t end) -> Token& {
    Token& c = toks.emplace_back();
    c.kind = kind;
    c.w0 = static_cast<std::uint32_t>(text_.size());
    c.w1 = static_cast<std::uint32_t>(end - begin);
    text_.append(text.substr(begin, end - begin));
    return c;
  };
  auto push_punct = [&](char ch, bool joint) {
    Token& c = toks.emplace_back();
    c.kind = Kind::Punct;
    c.ch = ch;
    c.flags = joint ? Token::kJoint : 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++i;
    } else if (template_word_start(c)) {
      const std::size_t end = word_end(i);
      push_text(Kind::Ident, i, end);
      i = end;
    } else if (c == '"') {
      // A plain string literal, as written.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      VARROW_CHECK(end < text.size());
      push_text(Kind::Literal, i, end + 1);
      i = end + 1;
    } else if (c == '#' && template_word_start(next)) {
      // Punctuation before a hole is not joined to what the hole holds.
      if (!toks.empty() && toks.back().kind == Kind::Punct) toks.back().flags = 0;
      const std::size_t end = word_end(i + 1);
      push_text(Kind::Ident, i + 1, end).ch = kHoleMark;
      i = end;
    } else if (c == '\'' && template_word_start(next)) {
      push_punct('\'', true);
      const std::size_t end = word_end(i + 1);
      push_text(Kind::Ident, i + 1, end);
      i = end;
    } else if (c == '(' || c == '[' || c == '{') {
      VARROW_CHECK(depth < Template::kMaxDepth);
      Token& t = toks.emplace_back();
      t.kind = Kind::Open;
      t.ch = static_cast<char>(c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace);
      opened[depth++] = t.ch;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      Token& t = toks.emplace_back();
      t.kind = Kind::Close;
      t.ch = static_cast<char>(c == ')' ? Delimiter::Parenthesis : c == ']' ? Delimiter::Bracket : Delimiter::Brace);
      VARROW_CHECK(depth > 0 && opened[depth - 1] == t.ch);
      --depth;
      ++i;
    } else {
      VARROW_CHECK(is_punct_char(c) && !(c == '/' && (next == '/' || next == '*')));
      push_punct(c, is_punct_char(next));
      ++i;
    }
  }
  VARROW_CHECK(depth == 0);
  // The groups' distances, and which groups hold a hole.
  Vec<std::uint8_t> dynamic;
  dynamic.resize(toks.size(), 0);
  std::size_t open[Template::kMaxDepth + 1];
  for (std::size_t i = 0; i < toks.size(); ++i) {
    Token& t = toks[i];
    if (t.kind == Kind::Open) {
      open[depth++] = i;
    } else if (t.kind == Kind::Close) {
      const std::size_t at = open[--depth];
      t.w0 = toks[at].w0 = static_cast<std::uint32_t>(i - at);
      dynamic[i] = dynamic[at];
    } else if (t.ch == kHoleMark && t.kind == Kind::Ident) {
      // Every group around a hole changes size with it.
      for (std::size_t k = 0; k < depth; ++k) dynamic[open[k]] = 1;
    }
  }
  compile(toks, dynamic);
}

Template::~Template() { std::free(runs_); }

// The steps of both forms, and the fixed pieces long enough to go as text,
// printed here, once. A fixed piece is a run of tokens between holes and
// the ends of groups that hold one. The template's text is read through a
// pool of its own, whose tag its identifiers and literals carry while they
// print.
void Template::compile(Vec<Token>& toks, const Vec<std::uint8_t>& dynamic) {
  TextPool pool;
  const std::uint32_t base = pool.borrow(text_);
  VARROW_CHECK(base == 0);  // the tokens' offsets are the pool's
  // Room for every piece at once, so that the runs and their text stay
  // where they are.
  const std::size_t most_runs = toks.size() / kMinPrinted + 1;
  runs_ = static_cast<PrintedRun*>(std::malloc(sizeof(PrintedRun) * most_runs));
  if (!runs_) throw std::bad_alloc();
  printed_.reserve(print_bound(TokenRange{toks.begin(), toks.end()}));
  auto step = [&](StepWord begin, StepWord fixes) {
    for (Form& f : forms_) {
      std::uint32_t* const words = begin == kBegin ? f.steps.extend(kStepWords) : f.steps.end() - kStepWords;
      words[begin] = static_cast<std::uint32_t>(f.toks.size());
      words[fixes] = static_cast<std::uint32_t>(f.fixes.size());
    }
  };
  auto push = [&](Form& f, const Token& t, bool dynamic_group) {
    if (dynamic_group || t.has_text()) {
      const Fix fix = !dynamic_group ? kFixText : t.kind == Kind::Open ? kFixOpen : kFixClose;
      f.fixes.push_back((static_cast<std::uint32_t>(f.toks.size()) - f.steps[f.steps.size() - kStepWords]) << kFixShift | fix);
      f.text = f.text || fix == kFixText;
    }
    f.toks.push_back(t);
  };
  step(kBegin, kFixBegin);
  for (std::size_t i = 0; i < toks.size();) {
    Token t = toks[i];
    if (t.kind == Kind::Ident && t.ch == kHoleMark) {
      add_hole(t);
      step(kEnd, kFixEnd);
      step(kBegin, kFixBegin);
      ++i;
    } else if (dynamic[i]) {
      // As TokenStream::open leaves it until close().
      t.flags = t.kind == Kind::Open ? Token::kUnclosed : 0;
      t.w0 = 0;
      for (Form& f : forms_) push(f, t, true);
      ++i;
    } else {
      std::size_t end = i;
      while (end < toks.size() && !dynamic[end] && !(toks[end].kind == Kind::Ident && toks[end].ch == kHoleMark)) ++end;
      const bool printed = end - i >= kMinPrinted;
      for (std::size_t k = i; k < end; ++k) {
        for (Form& f : forms_)
          if (&f == forms_ || !printed) push(f, toks[k], false);
        toks[k].pool = toks[k].has_text() ? pool.tag() : 0;
      }
      if (printed) print_run(pool, TokenRange{toks.begin() + i, toks.begin() + end});
      i = end;
    }
  }
  step(kEnd, kFixEnd);
  VARROW_CHECK(run_count_ <= most_runs);
  // A writer takes a step to each hole and one to the end.
  for (const Form& f : forms_) VARROW_CHECK(f.steps.size() == (hole_count() + 1) * kStepWords);
}

void Template::add_hole(const Token& t) {
  const Str name(text_.data() + t.w0, t.w1);
  for (std::uint32_t k = 0; k < hole_count(); ++k)
    VARROW_CHECK(holes_[k * kHoleWords] != HoleName::of(name) || hole_name(k) == name);
  VARROW_CHECK(t.w0 < (1u << 24) && t.w1 < 256);
  const std::uint32_t hole[kHoleWords] = {HoleName::of(name), t.w0 << 8 | t.w1};
  holes_.append(hole, hole + kHoleWords);
}

void Template::print_run(const TextPool& pool, TokenRange r) {
  char* const at = printed_.room(print_bound(r));
  char* const end = print_to(at, &pool, r);
  printed_.commit(static_cast<std::size_t>(end - at));
  PrintedRun& run = runs_[run_count_++];
  run.text = at;
  run.size = static_cast<std::uint32_t>(end - at);
  run.joint_end = r.end[-1].kind == Kind::Punct && r.end[-1].joint();
  forms_[1].toks.push_back(Token::printed(&run));
}

void Template::emit(TokenStream& out, std::initializer_list<Hole> holes, Span span) const {
  TemplateWriter w(*this, out, span);
  for (std::uint32_t k = 0; k < hole_count(); ++k) {
    const Str name = hole_name(k);
    w.write();
    for (const Hole& h : holes)
      if (h.name == name) {
        VARROW_CHECK(h.pool == nullptr || h.pool == out.pool);
        out.append(h.tokens);
        break;
      }
  }
  w.write();
}

TemplateWriter::TemplateWriter(const Template& t, TokenStream& out, Span span)
    : t_(t), out_(out), form_(&t.forms_[out.printed_runs && span.id == 0]), span_(span) {
  VARROW_CHECK(out.pool != nullptr);
  // A template whose only words are its holes' names, or that writes all
  // of them as printed text, puts no text in the pool.
  if (form_->text) base_ = out.pool->add_once(&t, t.text_);
  tag_ = out.pool->tag();
}

void TemplateWriter::to(HoleName name) {
  VARROW_CHECK(step_ < t_.hole_count() && t_.holes_[step_ * Template::kHoleWords] == name.hash());
  write();
}

void TemplateWriter::end() {
  VARROW_CHECK(step_ >= t_.hole_count());
  if (step_ == t_.hole_count()) write();
}

void TemplateWriter::write() {
  const std::uint32_t* const step = form_->steps.begin() + Template::kStepWords * step_++;
  if (step[Template::kEnd] == step[Template::kBegin]) return;  // between two holes; each fix has its token
  Vec<Token>& o = out_.toks;
  const std::size_t at = o.size();
  const std::uint32_t n = step[Template::kEnd] - step[Template::kBegin];
  Token* const w = o.extend(n);
  const Token* const from = form_->toks.begin() + step[Template::kBegin];
  for (std::uint32_t k = 0; k < n; ++k) w[k] = from[k];
  // The compiled tokens carry the call site already.
  if (span_.id != 0) {
    for (Token* t = w; t != w + n; ++t) {
      t->span = span_;
      if (t->kind == Kind::Open || t->kind == Kind::Close) {
        t->w1 = span_.id;  // the delimiter's own span
        if (t->flags & Token::kUnclosed) t->w0 = span_.id;  // the close delimiter's, until it is written
      }
    }
  }
  const std::uint32_t* const fixes = form_->fixes.begin();
  for (std::uint32_t k = step[Template::kFixBegin]; k < step[Template::kFixEnd]; ++k) {
    const std::uint32_t i = fixes[k] >> Template::kFixShift;
    Token& t = w[i];
    switch (fixes[k] & ((1u << Template::kFixShift) - 1)) {
      case Template::kFixText:
        t.pool = tag_;
        t.w0 += base_;
        break;
      case Template::kFixOpen:
        open_[depth_++] = at + i;
        break;
      default: {  // kFixClose
        Token& open = o[open_[--depth_]];
        const auto skip = static_cast<std::uint32_t>(at + i - open_[depth_]);
        open.flags &= static_cast<std::uint8_t>(~Token::kUnclosed);
        open.w0 = skip;
        t.w0 = skip;
        break;
      }
    }
  }
}

}  // namespace varrow
