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

// A little-endian u32 of the wire format.
std::uint32_t read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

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
  void done(const std::uint8_t* end) {
    buf_.commit(static_cast<std::size_t>(end - reinterpret_cast<const std::uint8_t*>(buf_.data() + buf_.size())));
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

Optional<TokenStream> malformed(String* why) {
  *why = "malformed token stream record";
  return nullopt;
}

// Reads records into a stream of `pool`. The text of an input's identifiers
// and literals stays in `data`, which the pool borrows; an output's is
// copied. Output streams may hold text runs ('S'), which `lex_run` lexes
// back, references to the leaves of `input` ('R'), and the spans they made
// ('D'), which go to `made`.
//
// This runs on every item the compiler sends, so each record costs a few
// tests: its fixed fields are checked for room at once and read in place,
// and a span id is known when it is below `known`, which takes in both the
// compiler side's ids and the spans the answer made so far.
Optional<TokenStream> read_records(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                   const TokenStream* input, bool output, SpanTable* made, RunLexer lex_run) {
  // Leaves of the input by span id, for 'R' records.
  Vec<const Token*> by_id;
  if (input) {
    for (const Token& t : input->toks) {
      if (t.kind == Kind::Open || t.kind == Kind::Close) continue;
      if (t.span.id >= by_id.size()) by_id.resize(t.span.id + 1, nullptr);
      by_id[t.span.id] = &t;
    }
  }
  const std::uint8_t version = len ? data[0] : 0;
  if (version != VARROW_WIRE_VERSION) {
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
  const std::uint8_t pool_tag = pool.tag();
  TokenStream s(pool);
  // A token's record takes 7 bytes or more, but for a group's Close, whose
  // Open takes 14: an input holds no more tokens than a seventh of its
  // bytes. An answer's text runs hold more; their lexer makes room for them.
  s.toks.reserve(len / (output ? 8 : 7));
  // The groups still open are chained through their Opens, innermost first:
  // until its Close, an Open's w0 holds the index of the Open around it
  // (kNone at the top) and its w1 where its record starts, which the Close
  // reads the delimiters' spans back from.
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t inner = kNone;
  // An input may use only the compiler side's ids; an answer also the spans
  // it made, each defined before the first record that uses it.
  std::uint32_t known = kMadeSpan;
  const std::uint8_t* p = data + 1;
  const std::uint8_t* const end = data + len;
  while (p != end) {
    const std::uint8_t tag = *p++;
    const auto room = static_cast<std::size_t>(end - p);
    // Every record but 'S' and 'D' makes one token, pushed in one place;
    // a malformed one returns at once.
    Token t;
    switch (tag) {
      case 'P': {
        if (room < 6) return malformed(why);
        const std::uint32_t span = read32(p);
        const std::uint8_t ch = p[4], spacing = p[5];
        if (span >= known || spacing > 1 || ch <= 0x20 || ch >= 0x7F) return malformed(why);
        t.kind = Kind::Punct;
        t.ch = static_cast<char>(ch);
        t.flags = static_cast<std::uint8_t>(Token::kVerbatim | (spacing ? Token::kJoint : 0));
        t.span = Span{span};
        p += 6;
        break;
      }
      case 'I':
      case 'L': {
        if (room < 8) return malformed(why);
        const std::uint32_t span = read32(p), n = read32(p + 4);
        if (span >= known || n == 0 || room - 8 < n) return malformed(why);
        t.kind = tag == 'I' ? Kind::Ident : Kind::Literal;
        t.flags = Token::kVerbatim;
        t.pool = pool_tag;
        t.span = Span{span};
        t.w0 = base + static_cast<std::uint32_t>(p + 8 - data);
        t.w1 = n;
        p += 8 + static_cast<std::size_t>(n);
        break;
      }
      case 'O': {
        if (room < 13 || p[0] > 3) return malformed(why);
        const std::uint32_t span = read32(p + 1);
        if (span >= known || read32(p + 5) >= known || read32(p + 9) >= known) return malformed(why);
        t.kind = Kind::Open;
        t.ch = static_cast<char>(p[0]);
        t.span = Span{span};
        t.w0 = inner;
        t.w1 = static_cast<std::uint32_t>(p - data);
        inner = static_cast<std::uint32_t>(s.size());
        p += 13;
        break;
      }
      case 'C': {
        if (inner == kNone) return malformed(why);
        Token& open = s.toks[inner];
        const std::uint8_t* const record = data + open.w1;
        const auto skip = static_cast<std::uint32_t>(s.size() - inner);
        inner = open.w0;
        open.w0 = skip;
        open.w1 = read32(record + 5);
        t = open;
        t.kind = Kind::Close;
        t.w1 = read32(record + 9);
        break;
      }
      case 'S': {
        if (!output || !lex_run || room < 4 || room - 4 < read32(p)) return malformed(why);
        const std::uint32_t n = read32(p);
        const std::size_t from = s.size();
        if (!lex_run(pool, Str(reinterpret_cast<const char*>(p + 4), n), s) || s.size() == from)
          return malformed(why);
        p += 4 + static_cast<std::size_t>(n);
        for (std::size_t k = from; k < s.size(); ++k) {
          Token& tok = s.toks[k];
          tok.span = kCallSite;
          if (tok.kind == Kind::Open || tok.kind == Kind::Close) tok.w1 = kCallSite.id;
          else tok.flags |= Token::kVerbatim;
        }
        continue;
      }
      case 'D': {
        if (!output || room < 8) return malformed(why);
        const std::uint32_t at = read32(p), resolved = read32(p + 4);
        if ((at & kMadeSpan) || (resolved & kMadeSpan) || known == ~std::uint32_t{0}) return malformed(why);
        ++known;
        if (made) made->add(SpanPair{Span{at}, Span{resolved}});
        p += 8;
        continue;
      }
      case 'R': {
        if (!output || room < 4 || read32(p) >= by_id.size() || !by_id[read32(p)]) return malformed(why);
        t = *by_id[read32(p)];
        p += 4;
        break;
      }
      default:
        return malformed(why);
    }
    s.toks.push_back(t);
  }
  if (inner != kNone) {
    *why = "unbalanced groups in token stream";
    return nullopt;
  }
  // The room was a bound, which a large input overshoots by a third; the
  // tokens live for the whole call.
  s.toks.shrink_to_fit();
  return s;
}

// Fewer flat tokens than this are sent as records even when they could go as
// a text run: the compiler's cost of lexing a run is then no longer paid back.
constexpr std::size_t kMinRun = 3;

// Whether a token keeps the tree holding it out of a text run. A text run
// holds leaves with the call-site span (other than a negative literal, which
// text would split in two) and groups with visible delimiters and call-site
// spans: a tree can travel as text when none of its tokens is in the way. A
// Close carries its group's span and its own delimiter's; the Open, its
// delimiter and its own.
bool negative_literal(const TextPool* pool, const Token& t) {
  VARROW_CHECK(pool != nullptr);
  return pool->text(t)[0] == '-';
}

// Small, so that the loops that ask it for every token take it in: most
// tokens are identifiers and punctuation, which take two tests.
// The Open of a group still open (TokenSink::take_open) is no tree yet.
inline bool blocks_run(const TextPool* pool, const Token& t) {
  if (t.span.id != 0) return true;
  if (t.kind == Kind::Ident || t.kind == Kind::Punct || t.kind == Kind::Text) return false;
  if (t.kind == Kind::Literal) return negative_literal(pool, t);
  if (t.w1 != 0) return true;  // a delimiter's own span
  return t.kind == Kind::Open && (t.delim() == Delimiter::None || (t.flags & Token::kUnclosed) != 0);
}

// At least the bytes a token's record takes, and as many as its printed
// form takes: what three tokens' bounds hold beyond their printed form is
// more than a text run's header.
std::size_t record_bound(const Token& t) {
  return 14 + (t.has_text() ? t.text_size() : t.kind == Kind::Text ? t.run().size : 0);
}

// Writes the records of toks[begin, end) at `o`, which has room for their
// record_bound; returns the end. The tokens' own ids are written, and
// verbatim leaves go back by reference. The tokens are of a stream of
// `pool`.
std::uint8_t* put_records(std::uint8_t* o, const TextPool* pool, const Token* toks, std::size_t begin,
                          std::size_t end) {
  for (const Token* p = toks + begin; p != toks + end; ++p) {
    const Token& t = *p;
    if (t.kind == Kind::Punct) {
      o[0] = 'P';
      Writer::put32(o + 1, t.span.id);
      o[5] = static_cast<std::uint8_t>(t.ch);
      o[6] = t.joint() ? 1 : 0;
      o += 7;
    } else if (t.kind == Kind::Close) {
      *o++ = 'C';
    } else if (t.kind == Kind::Open) {
      o[0] = 'O';
      o[1] = static_cast<std::uint8_t>(t.delim());
      Writer::put32(o + 2, t.span.id);
      Writer::put32(o + 6, open_span(p).id);
      o = Writer::put32(o + 10, (t.flags & Token::kUnclosed) != 0 ? t.w0 : close_span(p).id);
    } else if (t.verbatim() && t.span.id != 0) {
      *o = 'R';
      o = Writer::put32(o + 1, t.span.id);
    } else {
      // A printed run is always in a text run: it holds kMinPrinted tokens
      // or more.
      VARROW_CHECK(t.has_text() && pool != nullptr);
      const Str text = pool->text(t);
      Writer::put32(o + 1, t.span.id);
      Writer::put32(o + 5, t.text_size());
      o[0] = t.kind == Kind::Ident ? 'I' : 'L';
      o = reinterpret_cast<std::uint8_t*>(put_text(reinterpret_cast<char*>(o + 9), text));
    }
  }
  return o;
}

// Writes the records and text runs of write_tokens in order: the tokens
// that go as records wait until a text run, or the end, comes after them,
// and are then written together.
class RunWriter {
 public:
  RunWriter(Writer& w, const TextPool* pool, const Token* toks, std::size_t from)
      : w_(w), pool_(pool), toks_(toks), base_(w.size()), o_(w.room(0)), pending_(from) {}

  // toks[begin, end) are whole trees of one group that hold no blocker,
  // preceded by tokens that go as records; `bound` is the most room the
  // tokens up to `end` take (from where the writer was at the start).
  void trees(std::size_t begin, std::size_t end, std::size_t bound) {
    static_assert(kMinPrinted >= kMinRun);
    if (end - begin >= kMinRun || (end > begin && (toks_[begin].kind == Kind::Text || toks_[end - 1].kind == Kind::Text)))
      run(begin, end, bound);
  }
  // The tokens up to `end` not written yet go as records.
  void finish(std::size_t end, std::size_t bound) {
    make_room(bound);
    w_.done(put_records(o_, pool_, toks_, pending_, end));
  }

 private:
  void run(std::size_t begin, std::size_t end, std::size_t bound);
  void make_room(std::size_t bound);

  Writer& w_;
  const TextPool* pool_;
  const Token* toks_;
  std::size_t base_;       // the writer's size at the start
  std::size_t made_ = 0;   // the room there is, from `base_`
  std::uint8_t* o_;        // where the next record goes
  std::size_t pending_;    // the first token not written
};

inline void RunWriter::run(std::size_t begin, std::size_t end, std::size_t bound) {
  make_room(bound);
  std::uint8_t* const o = put_records(o_, pool_, toks_, pending_, begin);
  *o = 'S';
  if (end - begin == 1 && toks_[begin].kind == Kind::Text) {
    // Most runs are one template piece, printed already.
    const PrintedRun& r = toks_[begin].run();
    std::memcpy(o + 5, r.text, r.size);
    o_ = o + 5 + r.size;
  } else {
    o_ = reinterpret_cast<std::uint8_t*>(print_to(reinterpret_cast<char*>(o + 5), pool_, TokenRange{toks_ + begin, toks_ + end}));
  }
  Writer::put32(o + 1, static_cast<std::uint32_t>(o_ - o - 5));
  pending_ = end;
}

void RunWriter::make_room(std::size_t bound) {
  if (bound <= made_) return;
  w_.done(o_);
  o_ = w_.room(base_ + bound - w_.size());
  made_ = w_.capacity() - base_;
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
// One walk over the tokens decides everything. A text run is a longest
// sequence of whole trees of one group that hold no blocker, so a sequence
// is known when a blocker, or the Close of a group that held one, ends it:
// the groups still open that held no blocker until then are the blocker's,
// and go as records, with the sequences before and inside them.
std::size_t write_tokens(Writer& w, const TokenStream& s, bool all, Vec<std::uint32_t>& opens,
                         std::size_t from = 0) {
  const TextPool* const pool = s.pool;
  const Token* const toks = s.toks.data();
  const std::size_t n = s.toks.size();
  std::size_t stop = n;
  if (!all) {
    // The end of the last top-level tree that holds a blocker.
    std::size_t last = n;
    while (last > from && !blocks_run(pool, toks[last - 1])) --last;
    stop = 0;
    while (stop < last) stop += tree_size(toks[stop]);
  }
  if (from >= stop) return stop;
  RunWriter out(w, pool, toks, from);
  // Of the groups the walk is in, open[0, open_count) holds the Opens of
  // those that held no blocker so far, innermost last; the groups around
  // them hold one (or were opened before `from`). The sequence of trees in
  // the innermost of those starts at `known`. `opens` gives it room for an
  // Open of every token, so that a push is a store.
  opens.clear();
  std::uint32_t* const open = opens.extend(stop - from);
  std::size_t open_count = 0;
  std::size_t known = from;
  // The most room the records of the tokens walked over could take.
  std::size_t bound = 0;
  const Token* const last = toks + stop;
  for (const Token* p = toks + from;; ++p) {
    // Identifiers and punctuation at the call site, most of any stream,
    // block nothing and take one test each. Their records take at most 9
    // bytes and the text, w1: a punctuation token's w1 is 0, and more would
    // only make more room.
    if (p != last && p->span.id == 0 && (p->kind == Kind::Ident || p->kind == Kind::Punct)) [[likely]] {
      bound += 9 + p->w1;
      continue;
    }
    // A template's piece, printed already: never a blocker, nor a group.
    if (p != last && p->kind == Kind::Text) {
      bound += record_bound(*p);
      continue;
    }
    const auto k = static_cast<std::size_t>(p - toks);
    // A leaf with a span of its own blocks; most come right after another
    // blocker, with no sequence before them to end.
    if (p != last && p->span.id != 0 && known == k && open_count == 0 &&
        (p->kind == Kind::Ident || p->kind == Kind::Punct || p->kind == Kind::Literal)) {
      bound += 9 + p->w1;
      known = k + 1;
      continue;
    }
    if (p != last) {
      const Token& t = *p;
      bound += record_bound(t);
      if (!blocks_run(pool, t)) {
        if (t.kind == Kind::Open) {
          open[open_count++] = static_cast<std::uint32_t>(k);
          continue;
        }
        // A group that held no blocker is a whole tree of the one around
        // it; the Close of one that holds a blocker ends the sequence in it.
        if (t.kind != Kind::Close) continue;
        if (open_count != 0) {
          --open_count;
          continue;
        }
      }
    }
    // A blocker at `k`, the Close of a group that holds one, or the end: the
    // groups around it that held no blocker until now hold one, and the
    // sequences before and inside them end. Most blockers come right after
    // another, with nothing to decide.
    if (known != k || open_count != 0) {
      std::size_t at = known;
      for (std::size_t i = 0; i < open_count; ++i) {
        out.trees(at, open[i], bound);
        at = open[i] + 1;
      }
      out.trees(at, k, bound);
      open_count = 0;
    }
    if (p == last) break;
    known = k + 1;
  }
  out.finish(stop, bound);
  return stop;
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
  Vec<std::uint32_t> opens;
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
  Vec<std::uint32_t> opens_;   // room for write_tokens
};

// The compiler side's encoding of an item: every span gets a new id, 1, 2,
// ..., in the order that side numbers them.
void write_input(Writer& w, const TokenStream& s) {
  std::uint8_t* o = w.room(1 + s.toks.size() * 8);
  *o = VARROW_WIRE_VERSION;
  w.done(o + 1);
  // The same tokens with those ids, and none verbatim.
  Vec<Token> toks = s.toks;
  std::uint32_t next = 1;
  std::size_t bound = 0;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    Token& t = toks[k];
    bound += record_bound(t);
    t.flags &= static_cast<std::uint8_t>(~Token::kVerbatim);
    if (t.kind == Kind::Close) continue;
    t.span = Span{next++};
    if (t.kind != Kind::Open) continue;
    t.w1 = next++;
    toks[k + t.skip()].w1 = next++;
  }
  w.done(put_records(w.room(bound), s.pool, toks.data(), 0, toks.size()));
}

Vec<std::uint8_t> to_vector(const Writer& w) {
  Vec<std::uint8_t> v;
  v.append(w.data(), w.data() + w.size());
  return v;
}

}  // namespace

Optional<TokenStream> decode_input(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why) {
  return read_records(pool, data, len, why, nullptr, false, nullptr, nullptr);
}

Optional<TokenStream> decode_records(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                     const TokenStream* input, SpanTable* made, RunLexer lex_run) {
  return read_records(pool, data, len, why, input, true, made, lex_run);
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
