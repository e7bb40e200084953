#include "varrow/abi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "abi.hpp"
#include "expand.hpp"
#include "messages.hpp"
#include "printer.hpp"
#include "syntax.hpp"

namespace varrow {

namespace {

// Writes into one malloc'd buffer, which is handed to the caller as it is.
// A record is written through a raw pointer after one check for room, so it
// costs little even when the engine is built with little optimisation.
class Writer {
 public:
  // Room for `n` more bytes at the returned pointer; throws std::bad_alloc
  // when memory is out. done() takes the pointer past what was written.
  std::uint8_t* room(std::size_t n) { return reinterpret_cast<std::uint8_t*>(buf_.room(n)); }
  void reserve(std::size_t n) { buf_.reserve(n); }
  [[nodiscard]] std::size_t capacity() const { return buf_.capacity(); }
  void truncate(std::size_t n) { buf_.truncate(n); }
  // The written bytes end at `end`, which may be before where they ended.
  void done(const std::uint8_t* end) {
    const auto n = static_cast<std::size_t>(end - reinterpret_cast<const std::uint8_t*>(buf_.data()));
    buf_.truncate(n);
    buf_.commit(n - buf_.size());
  }
  static std::uint8_t* put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
    return p + 4;
  }
  [[nodiscard]] std::size_t size() const { return buf_.size(); }
  [[nodiscard]] const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(buf_.data()); }

  // Gives up the buffer: {nullptr, 0} when nothing was written.
  varrow_buf release() {
    const std::size_t n = buf_.size();
    return varrow_buf{reinterpret_cast<std::uint8_t*>(buf_.release()), n};
  }

 private:
  String buf_;
};

}  // namespace

namespace {

// Reads an input's records after the version byte into `s`, a stream of
// `pool`; returns why they did not read, or null. The text of the
// identifiers and literals stays in `data`, which the pool borrows.
//
// This runs on every item the compiler sends, so each record costs a few
// tests: its fixed fields are checked for room at once and read in place,
// a span id is known when it is below kMadeSpan, and the token is written
// in place. A record takes 7 bytes or more, but for a group's Close, whose
// Open takes 14: an input holds no more tokens than a seventh of its bytes,
// the room made for them. (The tools read answers, which hold more: see
// tools/decode.cpp.)
const char* read_records(TextPool& pool, const std::uint8_t* data, std::size_t len, TokenStream& s) {
  const std::uint32_t base = pool.borrow(Str(reinterpret_cast<const char*>(data), len));
  const std::uint8_t pool_tag = pool.tag();
  s.toks.reserve(len / 7 + 1);
  Token* const first = s.toks.data();
  Token* out = first;
  // The groups still open are chained through their Opens, innermost first:
  // until its Close, an Open's w0 holds the index of the Open around it
  // (kNone at the top) and its w1 where its record starts, which the Close
  // reads the delimiters' spans back from.
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t inner = kNone;
  const char* const malformed = "malformed token stream record";
  const std::uint8_t* p = data + 1;
  const std::uint8_t* const end = data + len;
  while (p != end) {
    const std::uint8_t tag = *p++;
    const auto room = static_cast<std::size_t>(end - p);
    Token& t = *out++;
    if (tag == 'P') {
      if (room < 6) return malformed;
      const std::uint32_t span = read32(p);
      const std::uint8_t ch = p[4], spacing = p[5];
      if (span >= kMadeSpan || spacing > 1 || ch <= 0x20 || ch >= 0x7F) return malformed;
      t.kind = Kind::Punct;
      t.ch = static_cast<char>(ch);
      t.flags = static_cast<std::uint8_t>(Token::kVerbatim | spacing);
      t.pool = 0;
      t.span = Span{span};
      t.w0 = 0;
      t.w1 = 0;
      p += 6;
    } else if (tag == 'I' || tag == 'L') {
      if (room < 8) return malformed;
      const std::uint32_t span = read32(p), n = read32(p + 4);
      if (span >= kMadeSpan || n == 0 || room - 8 < n) return malformed;
      t.kind = tag == 'I' ? Kind::Ident : Kind::Literal;
      t.ch = 0;
      t.flags = Token::kVerbatim;
      t.pool = pool_tag;
      t.span = Span{span};
      t.w0 = base + static_cast<std::uint32_t>(p + 8 - data);
      t.w1 = n;
      p += 8 + static_cast<std::size_t>(n);
    } else if (tag == 'O') {
      if (room < 13 || p[0] > 3) return malformed;
      const std::uint32_t span = read32(p + 1);
      if (((span | read32(p + 5) | read32(p + 9)) & kMadeSpan) != 0) return malformed;
      t.kind = Kind::Open;
      t.ch = static_cast<char>(p[0]);
      t.flags = 0;
      t.pool = 0;
      t.span = Span{span};
      t.w0 = inner;
      t.w1 = static_cast<std::uint32_t>(p - data);
      inner = static_cast<std::uint32_t>(&t - first);
      p += 13;
    } else if (tag == 'C') {
      if (inner == kNone) return malformed;
      Token& open = first[inner];
      const std::uint8_t* const record = data + open.w1;
      const auto skip = static_cast<std::uint32_t>(&t - first) - inner;
      inner = open.w0;
      open.w0 = skip;
      open.w1 = read32(record + 5);
      t = open;
      t.kind = Kind::Close;
      t.w1 = read32(record + 9);
    } else {
      return malformed;
    }
  }
  if (inner != kNone) return "unbalanced groups in token stream";
  const auto count = static_cast<std::size_t>(out - first);
  s.toks.extend(count);
  // The room was a bound, which a large input overshoots by a third; the
  // tokens live for the whole call.
  s.toks.shrink_to_fit();
  return nullptr;
}

}  // namespace

bool wire_version_ok(const std::uint8_t* data, std::size_t len, String* why) {
  const std::uint8_t version = len ? data[0] : 0;
  if (version == VARROW_WIRE_VERSION) return true;
  *why = "token stream format mismatch (engine speaks version " + decimal(VARROW_WIRE_VERSION) + ", got " +
         decimal(version) + "); rebuild varrow-impl";
  return false;
}

Optional<TokenStream> decode_input(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why) {
  if (!wire_version_ok(data, len, why)) return nullopt;
  TokenStream s(pool);
  const char* const fault = read_records(pool, data, len, s);
  if (!fault) return s;
  *why = fault;
  return nullopt;
}

namespace {

// Fewer flat tokens than this are sent as records even when they could go as
// a text run: the compiler's cost of lexing a run is then no longer paid back.
constexpr std::size_t kMinRun = 3;

bool negative_literal(const TextPool* pool, const Token& t) {
  VARROW_CHECK(pool != nullptr);
  return pool->text(t)[0] == '-';
}

// The record of one token at `o`, which has room for it (the writers below
// see to it); each returns the end.
// The wire's spacing byte is the joint flag itself (1 joint, 0 alone).
static_assert(Token::kJoint == 1);

std::uint8_t* put_punct(std::uint8_t* o, const Token& t) {
  o[0] = 'P';
  Writer::put32(o + 1, t.span.id);
  o[5] = static_cast<std::uint8_t>(t.ch);
  o[6] = t.flags & Token::kJoint;
  return o + 7;
}

std::uint8_t* put_open(std::uint8_t* o, const Token* p) {
  o[0] = 'O';
  o[1] = static_cast<std::uint8_t>(p->delim());
  Writer::put32(o + 2, p->span.id);
  Writer::put32(o + 6, open_span(p).id);
  // Until the group closes, the close delimiter's span waits in w0.
  const Span close = (p->flags & Token::kUnclosed) != 0 ? Span{p->w0} : close_span(p);
  return Writer::put32(o + 10, close.id);
}

// An identifier or literal: a verbatim one with a span id goes back by
// reference, any other with its text and its own id.
inline std::uint8_t* put_leaf(std::uint8_t* o, const TextPool* pool, const Token& t) {
  if (t.verbatim() && t.span.id != 0) {
    *o = 'R';
    return Writer::put32(o + 1, t.span.id);
  }
  VARROW_CHECK(pool != nullptr);
  const Str text = pool->text(t);
  o[0] = t.kind == Kind::Ident ? 'I' : 'L';
  Writer::put32(o + 1, t.span.id);
  Writer::put32(o + 5, t.text_size());
  return reinterpret_cast<std::uint8_t*>(put_text(reinterpret_cast<char*>(o + 9), text));
}

// A printed piece as a text run of its own.
std::uint8_t* put_printed(std::uint8_t* o, const PrintedRun& r) {
  const std::uint32_t n = r.size;
  *o = 'S';
  Writer::put32(o + 1, n);
  std::memcpy(o + 5, r.text, n);
  return o + 5 + n;
}

// Whether the sequence of whole trees [begin, end) is written as the walk
// of write_tokens writes it: records, but a printed piece alone as its run.
bool written_as_met(const Token* begin, const Token* end) {
  const std::ptrdiff_t n = end - begin;
  static_assert(kMinRun == 3 && kMinPrinted >= kMinRun);
  if (n <= 1) return true;
  return n == 2 && begin[0].kind != Kind::Text && begin[1].kind != Kind::Text;
}

// Whether the sequences that a blocker at `at` ends (see RunWriter::decide)
// are all written as met.
bool stands(const Token* from, const Token* const* open, std::size_t count, const Token* at) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!written_as_met(from, open[i])) return false;
    from = open[i] + 1;
  }
  return written_as_met(from, at);
}

// Writes records and text runs into the writer's room through a raw
// pointer, which each call takes and gives back. Below limit() there are
// kSlack bytes more than the room leaves, enough for any record but an
// identifier's or literal's and a text run, which need their text's size
// more.
class RunWriter {
 public:
  static constexpr std::size_t kSlack = 16;

  RunWriter(Writer& w, const TextPool* pool) : w_(w), pool_(pool) {}
  std::uint8_t* start() { return grow(nullptr, 0); }
  [[nodiscard]] std::uint8_t* limit() const { return limit_; }
  // Room for `n` bytes at `o` and kSlack more; returns where `o` is now,
  // and moves `*mark`, a place written before `o`, with it.
  std::uint8_t* grow(std::uint8_t* o, std::size_t n, std::uint8_t** mark = nullptr) {
    const std::size_t at = mark ? static_cast<std::size_t>(*mark - base_) : 0;
    if (o) w_.done(o);
    o = w_.room(n + kSlack);
    base_ = o - w_.size();
    limit_ = base_ + w_.capacity() - kSlack;
    if (mark) *mark = base_ + at;
    return o;
  }
  void done(const std::uint8_t* o) { w_.done(o); }

  // The record of the leaf or group end at `p`.
  std::uint8_t* put_record(std::uint8_t* o, const Token* p);
  // Ends the sequences before `at`: of the groups still open, the Opens in
  // open[0, count) held no blocker until `at` and go as records, with the
  // sequence before each; the innermost's sequence starts at `from`. Each
  // sequence is a text run, or records when it is too short for one.
  //
  // This writes over what the walk wrote for the same tokens, and never
  // more: a token's printed form is no longer than its record (a printed
  // piece's, than its run), and the first of a run saves the run's header
  // (it has no space before it, and its record takes 5 bytes more than its
  // text, or more).
  std::uint8_t* decide(std::uint8_t* o, const Token* from, const Token* const* open, std::size_t count,
                       const Token* at);

 private:
  std::uint8_t* trees(std::uint8_t* o, const Token* begin, const Token* end);

  Writer& w_;
  const TextPool* pool_;
  std::uint8_t* base_ = nullptr;   // where the room starts
  std::uint8_t* limit_ = nullptr;  // kSlack before where it ends
};

std::uint8_t* RunWriter::put_record(std::uint8_t* o, const Token* p) {
  switch (p->kind) {
    case Kind::Punct:
      return put_punct(o, *p);
    case Kind::Open:
      return put_open(o, p);
    case Kind::Close:
      *o = 'C';
      return o + 1;
    case Kind::Ident:
    case Kind::Literal:
      return put_leaf(o, pool_, *p);
    case Kind::Text:
      break;
  }
  // A printed run is always in a text run: it holds kMinPrinted tokens or
  // more.
  VARROW_CHECK(false);
  return o;
}

std::uint8_t* RunWriter::trees(std::uint8_t* o, const Token* begin, const Token* end) {
  const std::ptrdiff_t n = end - begin;
  if (n < static_cast<std::ptrdiff_t>(kMinRun) && (n == 0 || (begin->kind != Kind::Text && end[-1].kind != Kind::Text))) {
    for (; begin != end; ++begin) o = put_record(o, begin);
    return o;
  }
  if (n == 1) return put_printed(o, begin->run());
  const TokenRange range{begin, end};
  *o = 'S';
  auto* const e = reinterpret_cast<std::uint8_t*>(print_to(reinterpret_cast<char*>(o + 5), pool_, range));
  Writer::put32(o + 1, static_cast<std::uint32_t>(e - o - 5));
  return e;
}

std::uint8_t* RunWriter::decide(std::uint8_t* o, const Token* from, const Token* const* open, std::size_t count,
                                const Token* at) {
  for (std::size_t i = 0; i < count; ++i) {
    const Token* const group = open[i];
    o = put_record(trees(o, from, group), group);
    from = group + 1;
  }
  return trees(o, from, at);
}

// The records of the engine's answer: runs of call-site tokens go as text,
// verbatim leaves by reference, everything else as records. With `all`
// false, a trailing run of top-level trees that could join a text run with
// what comes after stays unwritten, so that writing a stream in pieces gives
// the bytes writing it whole would. The tokens before `from` were written
// already, and groups may still be open (TokenSink::take_open). Returns how
// many tokens are written now, those before `from` included: whole
// top-level trees. `opens` is room for the walk to use.
//
// A blocker keeps the tree holding it out of a text run. A text run holds
// leaves with the call-site span (other than a negative literal, which text
// would split in two) and groups with visible delimiters and call-site
// spans. A Close carries its group's span and its own delimiter's; the Open,
// its delimiter and its own. The Open of a group still open
// (TokenSink::take_open) is no tree yet.
//
// One walk over the tokens decides and writes everything. A text run is a
// longest sequence of whole trees of one group that hold no blocker, so a
// sequence is known when a blocker, or the Close of a group that held one,
// ends it: the groups still open that held no blocker until then are the
// blocker's, and go as records, with the sequences before and inside them.
// Most tokens go as records, and most text runs are one printed piece, so
// the walk writes each token so when it meets it; the tokens after a
// blocker are written again at the next one when they hold another text
// run.
std::size_t write_tokens(Writer& w, const TokenStream& s, bool all, Vec<const Token*>& opens,
                         std::size_t from = 0) {
  const TextPool* const pool = s.pool;
  const Token* const toks = s.toks.data();
  const std::size_t n = s.toks.size();
  if (from >= n) return n;
  RunWriter out(w, pool);
  std::uint8_t* o = out.start();
  std::uint8_t* limit = out.limit();
  // Of the groups the walk is in, open[0, open_count) holds the Opens of
  // those that held no blocker so far, innermost last; the groups around
  // them hold one (or were opened before `from`). The sequence of trees in
  // the innermost of those starts at `known`, and what the walk wrote for
  // it at `again`. `opens` gives it room for an Open of every token, so
  // that a push is a store.
  opens.clear();
  const Token** const open = opens.extend(n - from);
  std::size_t open_count = 0;
  const Token* known = toks + from;
  std::uint8_t* again = o;
  const Token* const last = toks + n;
  for (const Token* p = known; p != last; ++p) {
    // The tokens at the call site block nothing: most of any stream.
    if (o > limit) [[unlikely]] {
      o = out.grow(o, 0, &again);
      limit = out.limit();
    }
    const Kind kind = p->kind;
    if (kind == Kind::Punct) {
      o = put_punct(o, *p);
      if (p->span.id == 0) continue;
    } else if (kind == Kind::Ident || kind == Kind::Literal) {
      if (o + p->text_size() > limit) [[unlikely]] {
        o = out.grow(o, 9 + p->text_size(), &again);
        limit = out.limit();
      }
      o = put_leaf(o, pool, *p);
      // A negative literal would come back from text as two tokens.
      const bool call_site = p->span.id == 0 && (kind == Kind::Ident || !negative_literal(pool, *p));
      if (call_site) continue;
    } else if (kind == Kind::Open) {
      o = put_open(o, p);
      const bool visible = p->delim() != Delimiter::None && (p->flags & Token::kUnclosed) == 0;
      if ((p->span.id | p->w1) == 0 && visible) {
        open[open_count++] = p;
        continue;
      }
    } else if (kind == Kind::Close) {
      // A group that held no blocker is a whole tree of the one around it;
      // the Close of one that holds a blocker ends the sequence in it.
      *o++ = 'C';
      const bool call_site = (p->span.id | p->w1) == 0;
      if (call_site && open_count != 0) {
        --open_count;
        continue;
      }
    } else {
      // A template's printed piece: never a blocker, nor a group.
      const PrintedRun& r = p->run();
      if (o + r.size > limit) {
        o = out.grow(o, 5 + r.size, &again);
        limit = out.limit();
      }
      o = put_printed(o, r);
      continue;
    }
    // A blocker, or the Close of a group that holds one, whose record is
    // written: the groups around it that held no blocker until now hold
    // one, and the sequences before and inside them end. What was written
    // for them stands unless one is a text run of more than a printed piece.
    if (known != p) {
      if (open_count == 0 ? !written_as_met(known, p) : !stands(known, open, open_count, p)) {
        o = out.put_record(out.decide(again, known, open, open_count, p), p);
      }
      open_count = 0;
    }
    known = p + 1;
    again = o;
  }
  // The end is as a blocker is, unless the trailing trees wait.
  if (!all) {
    o = again;
  } else if (known != last) {
    if (!stands(known, open, open_count, last)) o = out.decide(again, known, open, open_count, last);
    known = last;
  }
  out.done(o);
  const auto written = static_cast<std::size_t>(known - toks);
  return written;
}

void write_version(Writer& w) {
  std::uint8_t* const version = w.room(1);
  *version = VARROW_WIRE_VERSION;
  w.done(version + 1);
}

// Defines the made spans from `from` on ('D' records, the k-th made span
// being the k-th record); returns how many are defined now.
std::uint32_t write_made_spans(Writer& w, const SpanTable& spans, std::uint32_t from) {
  const std::uint32_t n = spans.pairs().size();
  if (from >= n) return from;
  std::uint8_t* o = w.room(9 * static_cast<std::size_t>(n - from));
  for (std::uint32_t k = from; k < n; ++k) {
    *o++ = 'D';
    o = Writer::put32(o, spans.pairs()[k].at.id);
    o = Writer::put32(o, spans.pairs()[k].resolved.id);
  }
  w.done(o);
  return n;
}

// The engine's whole answer.
void write_output(Writer& w, const TokenStream& s, const SpanTable& spans) {
  write_version(w);
  write_made_spans(w, spans, 0);
  Vec<const Token*> opens;
  write_tokens(w, s, true, opens);
}

// Encodes the derive's output as it is made.
class Encoder final : public TokenSink {
 public:
  explicit Encoder(Writer& w) : w_(w), start_(w.size()) {}
  void take(TokenStream& s, const SpanTable& spans) override {
    define(spans);
    const std::size_t written = write_tokens(w_, s, false, opens_, taken_);
    s.toks.erase_prefix(written);
    taken_ = 0;
  }
  void take_open(TokenStream& s, const SpanTable& spans) override {
    define(spans);
    write_tokens(w_, s, true, opens_, taken_);
    // The innermost open group's contents go; what lies before them stays,
    // for the groups to close, and is not written again.
    std::size_t inner = s.toks.size();
    while (inner > 0 && (s.toks[inner - 1].flags & Token::kUnclosed) == 0) --inner;
    VARROW_CHECK(inner > 0);
    s.toks.resize(inner);
    taken_ = inner;
  }
  void discard() override {
    w_.truncate(start_);
    defined_ = 0;
    taken_ = 0;
  }
  // The rest of the output.
  void finish(const TokenStream& s, const SpanTable& spans) {
    define(spans);
    write_tokens(w_, s, true, opens_, taken_);
  }

 private:
  // The spans made since the last write, ahead of the tokens that use them.
  void define(const SpanTable& spans) {
    defined_ = write_made_spans(w_, spans, defined_);
  }

  Writer& w_;
  std::size_t start_;
  std::uint32_t defined_ = 0;  // made spans already written
  std::size_t taken_ = 0;      // the stream's first tokens, written by take_open
  Vec<const Token*> opens_;    // room for write_tokens
};

// The compiler side's encoding of an item: every span gets a new id, 1, 2,
// ..., in the order that side numbers them.
void write_input(Writer& w, const TokenStream& s) {
  write_version(w);
  // The same tokens with those ids, and none verbatim.
  Vec<Token> toks = s.toks;
  std::uint32_t next = 1;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    Token& t = toks[k];
    t.flags &= static_cast<std::uint8_t>(~Token::kVerbatim);
    if (t.kind == Kind::Close) continue;
    t.span = Span{next++};
    if (t.kind != Kind::Open) continue;
    t.w1 = next++;
    toks[k + t.skip()].w1 = next++;
  }
  RunWriter out(w, s.pool);
  std::uint8_t* o = out.start();
  for (const Token& t : toks) {
    const std::size_t text = t.has_text() ? t.text_size() : 0;
    if (o + text > out.limit()) o = out.grow(o, 9 + text);
    o = out.put_record(o, &t);
  }
  out.done(o);
}

Vec<std::uint8_t> to_vector(const Writer& w) {
  Vec<std::uint8_t> v;
  v.append(w.data(), w.data() + w.size());
  return v;
}

}  // namespace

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
    // The call's text: the input's, borrowed, and what the derive writes,
    // which is mostly rewritten format strings and bindings (the fixed words
    // enter once, and most of them not at all: templates print their fixed
    // pieces themselves). A sixteenth of the input's bytes and 4 KiB is room
    // for a typical item's in one chunk, which keeps later lookups of the
    // input's text short, without holding memory a large item never uses.
    varrow::TextPool pool(len / 16 + 4096);
    auto input = varrow::decode_input(pool, in, in ? len : 0, &why);
    if (!input) return hand_over_message(why, VARROW_BAD_INPUT, out);
    // The answer is about twice the size of the question; room for the first
    // half, which is written while the derive's model still lives.
    varrow::Writer w;
    w.reserve(len + 1024);
    varrow::write_version(w);
    varrow::Encoder encoder(w);
    varrow::Outcome outcome;
    try {
      outcome = varrow::run_derive(*input, &encoder);
    } catch (const varrow::InternalFault& f) {
      // The item never parsed, so there is nothing to attach fallback
      // implementations to: the error alone.
      encoder.discard();
      outcome = varrow::Outcome{};
      outcome.tokens = varrow::TokenStream(pool);
      varrow::error_at(varrow::kCallSite, varrow::msg(varrow::Msg::InternalError, f.what)).to_compile_error(outcome.tokens);
    }
    // The rest of the answer refers to the input's text and span ids, not to
    // its tokens.
    input.reset();
    encoder.finish(outcome.tokens, outcome.spans);
    *out = w.release();
    return VARROW_OK;
  } catch (const std::bad_alloc&) {
    // The shell panics with "varrow internal error: " and this detail.
    return hand_over_message("out of memory", VARROW_INTERNAL, out);
  } catch (...) {
    return hand_over_message("unexpected exception", VARROW_INTERNAL, out);
  }
}

extern "C" void varrow_free(varrow_buf buf) { std::free(buf.ptr); }
