/*
 * Turns the bytes of an expansion's answer back into a token stream. decode_output checks the wire
 * version first, then hands the buffer to read_answer, which walks it record by record and appends
 * tokens to one stream. Text runs go through the lexer, references copy leaves of the input
 * stream, and the other token records are built field by field. All of these share the caller's
 * pool, since tokens hold offsets into it. A malformed record ends the reading, and the caller
 * gets nullopt with the reason in `why`.
 */
#include "decode.hpp"

#include "lexer.hpp"

namespace varrow {
namespace {

// Lexes one text run, appending its tokens to `out` with the call-site span;
// false when the text is not a token stream.
bool lex_run(TextPool& pool, Str text, TokenStream& out) {
  Lexed run = lex(pool, text);
  if (run.error || run.tokens.empty()) return false;
  const std::size_t from = out.size();
  out.append(run.tokens);
  for (std::size_t k = from; k < out.size(); ++k) {
    Token& tok = out.toks[k];
    tok.span = kCallSite;
    // On a group token w1 holds the delimiter's own span, so it is reset along with `span`; w0,
    // the distance to the partner, is relative and stays right after the append.
    if (tok.kind == Kind::Open || tok.kind == Kind::Close) tok.w1 = kCallSite.id;
    else tok.flags |= Token::kVerbatim;
  }
  return true;
}

// Reads an answer's records into `s`, checking each as the compiler side
// does; returns why they did not read, or null. The text is copied into the
// pool. Groups still open are chained through their Opens as the engine's
// reader of inputs chains them (abi.cpp).
const char* read_answer(TextPool& pool, const std::uint8_t* data, std::size_t len, TokenStream& s,
                        const TokenStream* input, SpanTable* made) {
  const char* const malformed = "malformed token stream record";
  // Leaves of the input by span id, for 'R' records.
  Vec<const Token*> by_id;
  // Ids index the table directly; if two leaves share an id, the later one wins.
  if (input) {
    for (const Token& t : input->toks) {
      if (t.kind == Kind::Open || t.kind == Kind::Close) continue;
      if (t.span.id >= by_id.size()) by_id.resize(t.span.id + 1, nullptr);
      by_id[t.span.id] = &t;
    }
  }
  // The whole answer enters the pool in one piece, so a token's text offset is `base` plus its
  // position in `data`.
  const std::uint32_t base = pool.add(Str(reinterpret_cast<const char*>(data), len));
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t inner = kNone;
  // The compiler side's ids, and the spans the answer made so far.
  std::uint32_t known = kMadeSpan;
  const std::uint8_t* p = data + 1;
  const std::uint8_t* const end = data + len;
  while (p != end) {
    const std::uint8_t tag = *p++;
    const auto room = static_cast<std::size_t>(end - p);
    Token t;
    switch (tag) {
      case 'P': {
        if (room < 6) return malformed;
        const std::uint32_t span = read32(p);
        const std::uint8_t ch = p[4], spacing = p[5];
        if (span >= known || spacing > 1 || ch <= 0x20 || ch >= 0x7F) return malformed;
        t.kind = Kind::Punct;
        t.ch = static_cast<char>(ch);
        t.flags = static_cast<std::uint8_t>(Token::kVerbatim | (spacing ? Token::kJoint : 0));
        t.span = Span{span};
        p += 6;
        break;
      }
      case 'I':
      case 'L': {
        if (room < 8) return malformed;
        const std::uint32_t span = read32(p), n = read32(p + 4);
        // Comparing `room - 8` with n cannot wrap, because room is at least 8 here, whereas adding
        // 8 to a huge n could.
        if (span >= known || n == 0 || room - 8 < n) return malformed;
        t.kind = tag == 'I' ? Kind::Ident : Kind::Literal;
        t.flags = Token::kVerbatim;
        t.pool = pool.tag();
        t.span = Span{span};
        t.w0 = base + static_cast<std::uint32_t>(p + 8 - data);
        t.w1 = n;
        p += 8 + static_cast<std::size_t>(n);
        break;
      }
      case 'O': {
        if (room < 13 || p[0] > 3) return malformed;
        const std::uint32_t span = read32(p + 1);
        if (span >= known || read32(p + 5) >= known || read32(p + 9) >= known) return malformed;
        t.kind = Kind::Open;
        t.ch = static_cast<char>(p[0]);
        t.span = Span{span};
        // While a group is open, w0 holds the index of the enclosing Open and w1 the offset of
        // this record; the 'C' case replaces both.
        t.w0 = inner;
        t.w1 = static_cast<std::uint32_t>(p - data);
        inner = static_cast<std::uint32_t>(s.size());
        p += 13;
        break;
      }
      case 'C': {
        if (inner == kNone) return malformed;
        Token& open = s.toks[inner];
        const std::uint8_t* const record = data + open.w1;
        // An Open at index 4 closed when the stream holds 9 tokens gets skip 5, as the Close lands
        // at index 9.
        const auto skip = static_cast<std::uint32_t>(s.size() - inner);
        // The enclosing index must be taken out before w0 is overwritten with the skip.
        inner = open.w0;
        open.w0 = skip;
        open.w1 = read32(record + 5);
        t = open;
        t.kind = Kind::Close;
        t.w1 = read32(record + 9);
        break;
      }
      case 'S': {
        if (room < 4 || room - 4 < read32(p)) return malformed;
        const std::uint32_t n = read32(p);
        if (!lex_run(pool, Str(reinterpret_cast<const char*>(p + 4), n), s)) return malformed;
        p += 4 + static_cast<std::size_t>(n);
        // The run's tokens are already in the stream, so the push after the switch is bypassed.
        continue;
      }
      case 'D': {
        if (room < 8) return malformed;
        const std::uint32_t at = read32(p), resolved = read32(p + 4);
        if ((at & kMadeSpan) || (resolved & kMadeSpan) || known == ~std::uint32_t{0}) return malformed;
        // Each 'D' makes one more id valid: kMadeSpan itself is refused before the first and
        // accepted after it. The count rises even when `made` is null.
        ++known;
        if (made) made->add(SpanPair{Span{at}, Span{resolved}});
        p += 8;
        continue;
      }
      case 'R': {
        if (room < 4 || read32(p) >= by_id.size() || !by_id[read32(p)]) return malformed;
        t = *by_id[read32(p)];
        p += 4;
        break;
      }
      default:
        return malformed;
    }
    s.toks.push_back(t);
  }
  if (inner != kNone) return "unbalanced groups in token stream";
  return nullptr;
}

}  // namespace

Optional<TokenStream> decode_output(TextPool& pool, const std::uint8_t* data, std::size_t len, String* why,
                                    const TokenStream* input, SpanTable* made) {
  if (!wire_version_ok(data, len, why)) return nullopt;
  // 'R' records copy input tokens with their text offsets, which mean something only in the same
  // pool.
  if (input && input->pool != &pool) {
    *why = "the input to refer to is of another pool";
    return nullopt;
  }
  TokenStream s(pool);
  const char* const fault = read_answer(pool, data, len, s, input, made);
  if (!fault) return s;
  *why = fault;
  return nullopt;
}

}  // namespace varrow
