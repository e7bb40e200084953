#include "varrow/abi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "abi.hpp"
#include "expand.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "syntax.hpp"

namespace varrow {

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  [[nodiscard]] bool done() const { return p_ == end_; }
  bool u8(std::uint8_t& v) {
    if (p_ == end_) return false;
    v = *p_++;
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (end_ - p_ < 4) return false;
    v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  // The next `n` bytes, stepped over.
  bool bytes(std::uint32_t n, const std::uint8_t*& at) {
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    at = p_;
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Writes into one malloc'd buffer, which is handed to the caller as it is.
// Writes go through a raw pointer after one capacity check, so they cost
// little even when the engine is built with little optimisation.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { std::free(buf_); }

  // Makes room for `n` more bytes; throws std::bad_alloc when memory is out.
  void reserve(std::size_t n) {
    if (cap_ - len_ >= n) return;
    std::size_t cap = cap_ < 64 ? 64 : cap_;
    while (cap - len_ < n) cap *= 2;
    auto* p = static_cast<std::uint8_t*>(std::realloc(buf_, cap));
    if (!p) throw std::bad_alloc();
    buf_ = p;
    cap_ = cap;
  }
  // The writes below need room reserved first.
  void u8(std::uint8_t v) { buf_[len_++] = v; }
  void u32(std::uint32_t v) {
    std::uint8_t* p = buf_ + len_;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
    len_ += 4;
  }
  void text(Str s) {
    u32(static_cast<std::uint32_t>(s.size()));
    if (!s.empty()) std::memcpy(buf_ + len_, s.data(), s.size());
    len_ += s.size();
  }
  [[nodiscard]] std::size_t size() const { return len_; }
  [[nodiscard]] const std::uint8_t* data() const { return buf_; }

  // Gives up the buffer: {nullptr, 0} when nothing was written.
  varrow_buf release() {
    varrow_buf out{buf_, len_};
    buf_ = nullptr;
    len_ = cap_ = 0;
    return out;
  }

 private:
  std::uint8_t* buf_ = nullptr;
  std::size_t len_ = 0, cap_ = 0;
};

}  // namespace

namespace {

// Reads records into a stream of `pool`. The text of an input's identifiers
// and literals stays in `data`, which the pool borrows; an output's is
// copied. Output streams may hold text runs ('S'), which are lexed back
// here, references to the leaves of `input` ('R'), and the spans they made
// ('D'), which go to `made`.
Optional<TokenStream> read_records(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                   const TokenStream* input, bool output, SpanTable* made) {
  // Leaves of the input by span id, for 'R' records.
  Vec<const Token*> by_id;
  if (input) {
    for (const Token& t : input->toks) {
      if (t.kind == Kind::Open || t.kind == Kind::Close) continue;
      if (t.span.id >= by_id.size()) by_id.resize(t.span.id + 1, nullptr);
      by_id[t.span.id] = &t;
    }
  }
  Reader r(data, len);
  std::uint8_t version = 0;
  if (!r.u8(version) || version != VARROW_WIRE_VERSION) {
    *why = "token stream format mismatch (engine speaks version " + decimal(VARROW_WIRE_VERSION) +
           ", got " + decimal(version) + "); rebuild varrow-impl";
    return nullopt;
  }
  if (input && input->pool != &pool) {
    *why = "the input to refer to is of another pool";
    return nullopt;
  }
  const Str bytes(reinterpret_cast<const char*>(data), len);
  const std::uint32_t base = output ? pool.add(bytes) : pool.borrow(bytes);
  TokenStream s(pool);
  s.toks.reserve(len / 8);
  Vec<std::size_t> open;
  // An input may use only the compiler side's ids; an answer also the spans
  // it made, each defined before the first record that uses it.
  std::uint32_t made_count = 0;
  auto known = [&](std::uint32_t id) { return !(id & kMadeSpan) || (output && (id & ~kMadeSpan) < made_count); };
  while (!r.done()) {
    std::uint8_t tag = 0;
    r.u8(tag);
    Token t;
    const std::uint8_t* at = nullptr;
    bool ok = true;
    switch (tag) {
      case 'O': {
        std::uint8_t d = 0;
        std::uint32_t a = 0, b = 0, c = 0;
        ok = r.u8(d) && d <= 3 && r.u32(a) && r.u32(b) && r.u32(c) && known(a) && known(b) && known(c);
        if (ok) open.push_back(s.open(static_cast<Delimiter>(d), Span{a}, Span{b}, Span{c}));
        break;
      }
      case 'C':
        ok = !open.empty();
        if (ok) {
          s.close(open.back());
          open.pop_back();
        }
        break;
      case 'I':
      case 'L': {
        std::uint32_t span = 0, n = 0;
        ok = r.u32(span) && known(span) && r.u32(n) && r.bytes(n, at) && n != 0;
        t.kind = tag == 'I' ? Kind::Ident : Kind::Literal;
        t.flags = Token::kVerbatim;
        t.pool = pool.tag();
        t.span = Span{span};
        t.w0 = base + static_cast<std::uint32_t>(at - data);
        t.w1 = n;
        if (ok) s.toks.push_back(t);
        break;
      }
      case 'S': {
        std::uint32_t n = 0;
        ok = output && r.u32(n) && r.bytes(n, at);
        if (!ok) break;
        Lexed run = lex(pool, Str(reinterpret_cast<const char*>(at), n));
        ok = !run.error && !run.tokens.empty();
        if (!ok) break;
        for (Token& tok : run.tokens.toks) {
          tok.span = kCallSite;
          if (tok.kind == Kind::Open || tok.kind == Kind::Close) tok.w1 = kCallSite.id;
          else tok.flags |= Token::kVerbatim;
        }
        s.append(run.tokens);
        break;
      }
      case 'D': {
        std::uint32_t at = 0, resolved = 0;
        ok = output && s.toks.empty() && r.u32(at) && r.u32(resolved) && !(at & kMadeSpan) &&
             !(resolved & kMadeSpan) && made_count < ~kMadeSpan;
        if (!ok) break;
        ++made_count;
        if (made) made->add(SpanPair{Span{at}, Span{resolved}});
        break;
      }
      case 'R': {
        std::uint32_t id = 0;
        ok = output && r.u32(id) && id < by_id.size() && by_id[id];
        if (ok) s.toks.push_back(*by_id[id]);
        break;
      }
      case 'P': {
        std::uint32_t span = 0;
        std::uint8_t ch = 0, spacing = 0;
        ok = r.u32(span) && known(span) && r.u8(ch) && r.u8(spacing) && spacing <= 1 && ch > 0x20 && ch < 0x7F;
        t.kind = Kind::Punct;
        t.ch = static_cast<char>(ch);
        t.flags = Token::kVerbatim | (spacing ? Token::kJoint : 0);
        t.span = Span{span};
        if (ok) s.toks.push_back(t);
        break;
      }
      default:
        ok = false;
    }
    if (!ok) {
      *why = "malformed token stream record";
      return nullopt;
    }
  }
  if (!open.empty()) {
    *why = "unbalanced groups in token stream";
    return nullopt;
  }
  return s;
}

// Fewer flat tokens than this are sent as records even when they could go as
// a text run: the compiler's cost of lexing a run is then no longer paid back.
constexpr std::size_t kMinRun = 3;

// Whether each token can travel inside a text run: a leaf with the call-site
// span (other than a negative literal, which text would split in two), or a
// group with visible delimiters, call-site spans and only such tokens inside.
// A group's Close gets its Open's answer.
Vec<std::uint8_t> runnable(const TokenStream& s) {
  // Raw pointers in the loop: it sees every output token, and the engine is
  // usually built with little optimisation.
  const std::size_t n = s.toks.size();
  Vec<std::uint8_t> flags;
  flags.resize(n, 1);
  std::uint8_t* ok = flags.data();
  const Token* toks = s.toks.data();
  Vec<std::size_t> open;  // enclosing groups
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = toks[i];
    bool plain = true;
    switch (t.kind) {
      case Kind::Open:
        open.push_back(i);
        ok[i] = t.delim() != Delimiter::None && t.span.id == 0 && t.delim_span().id == 0 &&
                toks[i + t.skip()].delim_span().id == 0;
        continue;
      case Kind::Close:
        plain = ok[i - t.skip()];
        open.pop_back();
        break;
      case Kind::Literal:
        plain = t.span.id == 0 && s.text(t)[0] != '-';
        break;
      default:
        plain = t.span.id == 0;
        break;
    }
    ok[i] = plain;
    if (!plain && !open.empty()) ok[open.back()] = 0;
  }
  return flags;
}

// Writes one token's record. With `fresh`, every span gets the next id from
// that counter (the compiler side's numbering of an input); without it the
// token's own ids are written and verbatim leaves go back by reference.
// `p` is the token in its stream of `pool`.
void write_record(Writer& w, const TextPool* pool, const Token* p, std::uint32_t* fresh) {
  const Token& t = *p;
  auto id = [fresh](Span span) { return fresh ? (*fresh)++ : span.id; };
  switch (t.kind) {
    case Kind::Open:
      w.reserve(14);
      w.u8('O');
      w.u8(static_cast<std::uint8_t>(t.delim()));
      w.u32(id(t.span));
      w.u32(id(open_span(p)));
      w.u32(id(close_span(p)));
      break;
    case Kind::Close:
      w.reserve(1);
      w.u8('C');
      break;
    case Kind::Ident:
    case Kind::Literal:
      if (!fresh && t.verbatim() && t.span.id != 0) {
        w.reserve(5);
        w.u8('R');
        w.u32(t.span.id);
      } else {
        VARROW_CHECK(pool != nullptr);
        const Str text = pool->text(t);
        w.reserve(9 + text.size());
        w.u8(t.kind == Kind::Ident ? 'I' : 'L');
        w.u32(id(t.span));
        w.text(text);
      }
      break;
    case Kind::Punct:
      w.reserve(7);
      w.u8('P');
      w.u32(id(t.span));
      w.u8(static_cast<std::uint8_t>(t.ch));
      w.u8(t.joint() ? 1 : 0);
      break;
  }
}

// The engine's answer: runs of call-site tokens go as text, verbatim leaves
// by reference, everything else as records.
void write_output(Writer& w, const TokenStream& s, const SpanTable& spans) {
  const Vec<std::uint8_t> flags = runnable(s);
  const std::uint8_t* ok = flags.data();
  const Token* toks = s.toks.data();
  const std::size_t n = s.toks.size();
  w.reserve(1 + n * 4 + spans.pairs().size() * 9);
  w.u8(VARROW_WIRE_VERSION);
  for (const SpanPair& p : spans.pairs()) {
    w.u8('D');
    w.u32(p.at.id);
    w.u32(p.resolved.id);
  }
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && ok[j] && toks[j].kind != Kind::Close) j += toks[j].kind == Kind::Open ? toks[j].skip() + 1 : 1;
    if (j - i >= kMinRun) {
      String text = print(s.pool, TokenRange{toks + i, toks + j});
      w.reserve(5 + text.size());
      w.u8('S');
      w.text(text);
      i = j;
      continue;
    }
    if (j == i) j = i + 1;
    for (; i < j; ++i) write_record(w, s.pool, toks + i, nullptr);
  }
}

// The compiler side's encoding of an item: every span gets a new id, 1, 2,
// ..., in the order that side numbers them.
void write_input(Writer& w, const TokenStream& s) {
  w.reserve(1 + s.toks.size() * 8);
  w.u8(VARROW_WIRE_VERSION);
  std::uint32_t next = 1;
  for (const Token& t : s.toks) write_record(w, s.pool, &t, &next);
}

Vec<std::uint8_t> to_vector(const Writer& w) {
  Vec<std::uint8_t> v;
  v.append(w.data(), w.data() + w.size());
  return v;
}

}  // namespace

Optional<TokenStream> decode_input(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why) {
  return read_records(pool, data, len, why, nullptr, false, nullptr);
}

Optional<TokenStream> decode_output(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                    const TokenStream* input, SpanTable* made) {
  return read_records(pool, data, len, why, input, true, made);
}

Vec<std::uint8_t> encode(const TokenStream& s, const SpanTable& spans) {
  Writer w;
  write_output(w, s, spans);
  return to_vector(w);
}

Vec<std::uint8_t> encode_input(const TokenStream& s) {
  Writer w;
  write_input(w, s);
  return to_vector(w);
}

}  // namespace varrow

namespace {

int hand_over_message(varrow::Str message, int status, varrow_buf* out) {
  auto* p = static_cast<std::uint8_t*>(std::malloc(message.empty() ? 1 : message.size()));
  if (!p) return VARROW_INTERNAL;
  if (!message.empty()) std::memcpy(p, message.data(), message.size());
  out->ptr = p;
  out->len = message.size();
  return status;
}

}  // namespace

extern "C" int varrow_expand(const uint8_t* in, size_t len, varrow_buf* out) {
  if (!out) return VARROW_INTERNAL;
  out->ptr = nullptr;
  out->len = 0;
  try {
    varrow::String why;
    // The call's text: the input's, borrowed, and what the derive writes.
    varrow::TextPool pool(len / 2 + 1024);
    auto input = varrow::decode_input(pool, in, in ? len : 0, &why);
    if (!input) return hand_over_message(why, VARROW_BAD_INPUT, out);
    varrow::Outcome outcome;
    try {
      outcome = varrow::run_derive(*input);
    } catch (const varrow::InternalFault& f) {
      // The item never parsed, so there is nothing to attach fallback
      // implementations to: the error alone.
      outcome = varrow::Outcome{};
      outcome.tokens = varrow::TokenStream(pool);
      varrow::error_at(varrow::kCallSite, "varrow internal error: " + f.what).to_compile_error(outcome.tokens);
    }
    varrow::Writer w;
    varrow::write_output(w, outcome.tokens, outcome.spans);
    *out = w.release();
    return VARROW_OK;
  } catch (const std::bad_alloc&) {
    return hand_over_message("varrow internal error: out of memory", VARROW_INTERNAL, out);
  } catch (...) {
    return hand_over_message("varrow internal error: unexpected exception", VARROW_INTERNAL, out);
  }
}

extern "C" void varrow_free(varrow_buf buf) { std::free(buf.ptr); }
