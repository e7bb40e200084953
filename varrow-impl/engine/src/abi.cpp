#include "varrow/abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "abi.hpp"
#include "expand.hpp"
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
  bool bytes(std::uint32_t n, std::string& out) {
    if (static_cast<std::size_t>(end_ - p_) < n) return false;
    out.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

class Writer {
 public:
  std::vector<std::uint8_t> buf;
  void u8(std::uint8_t v) { buf.push_back(v); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void text(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    buf.insert(buf.end(), s.begin(), s.end());
  }
};

}  // namespace

std::optional<TokenStream> decode(const std::uint8_t* data, std::size_t len, std::string* why,
                                  const TokenStream* input) {
  // Leaves of the input by span id, for 'R' records.
  std::vector<const Token*> by_id;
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
    *why = "token stream format mismatch (engine speaks version " + std::to_string(VARROW_WIRE_VERSION) +
           ", got " + std::to_string(version) + "); rebuild varrow-impl";
    return std::nullopt;
  }
  TokenStream s;
  s.toks.reserve(len / 8);
  std::vector<std::size_t> open;
  while (!r.done()) {
    std::uint8_t tag = 0;
    r.u8(tag);
    Token t;
    bool ok = true;
    switch (tag) {
      case 'O': {
        std::uint8_t d = 0;
        std::uint32_t a = 0, b = 0, c = 0;
        ok = r.u8(d) && d <= 3 && r.u32(a) && r.u32(b) && r.u32(c);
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
        ok = r.u32(span) && r.u32(n) && r.bytes(n, t.text) && !t.text.empty();
        t.kind = tag == 'I' ? Kind::Ident : Kind::Literal;
        t.span = Span{span};
        t.verbatim = true;
        if (ok) s.toks.push_back(std::move(t));
        break;
      }
      case 'R': {
        std::uint32_t id = 0;
        ok = r.u32(id) && id < by_id.size() && by_id[id];
        if (ok) s.toks.push_back(*by_id[id]);
        break;
      }
      case 'P': {
        std::uint32_t span = 0;
        std::uint8_t ch = 0, spacing = 0;
        ok = r.u32(span) && r.u8(ch) && r.u8(spacing) && spacing <= 1 && ch > 0x20 && ch < 0x7F;
        t.kind = Kind::Punct;
        t.ch = static_cast<char>(ch);
        t.spacing = spacing ? Spacing::Joint : Spacing::Alone;
        t.span = Span{span};
        t.verbatim = true;
        if (ok) s.toks.push_back(std::move(t));
        break;
      }
      default:
        ok = false;
    }
    if (!ok) {
      *why = "malformed token stream record";
      return std::nullopt;
    }
  }
  if (!open.empty()) {
    *why = "unbalanced groups in token stream";
    return std::nullopt;
  }
  return s;
}

namespace {

// Writes the records of `s`. With `fresh_ids` every span gets a new id,
// 1, 2, ..., in the order the compiler side numbers them; otherwise the
// tokens' own ids are written and verbatim leaves go back by reference.
std::vector<std::uint8_t> write_records(const TokenStream& s, bool fresh_ids) {
  Writer w;
  w.buf.reserve(s.toks.size() * 8 + 1);
  w.u8(VARROW_WIRE_VERSION);
  std::uint32_t next = 1;
  auto id = [&](Span span) { return fresh_ids ? next++ : span.id; };
  for (const Token& t : s.toks) {
    switch (t.kind) {
      case Kind::Open: {
        w.u8('O');
        w.u8(static_cast<std::uint8_t>(t.delim));
        std::uint32_t whole = id(t.span), open = id(t.open), close = id(t.close);
        w.u32(whole);
        w.u32(open);
        w.u32(close);
        break;
      }
      case Kind::Close:
        w.u8('C');
        break;
      case Kind::Ident:
      case Kind::Literal:
        if (!fresh_ids && t.verbatim && t.span.id != 0) {
          w.u8('R');
          w.u32(t.span.id);
        } else {
          w.u8(t.kind == Kind::Ident ? 'I' : 'L');
          w.u32(id(t.span));
          w.text(t.text);
        }
        break;
      case Kind::Punct:
        w.u8('P');
        w.u32(id(t.span));
        w.u8(static_cast<std::uint8_t>(t.ch));
        w.u8(t.joint() ? 1 : 0);
        break;
    }
  }
  return std::move(w.buf);
}

}  // namespace

std::vector<std::uint8_t> encode(const TokenStream& s) { return write_records(s, false); }

std::vector<std::uint8_t> encode_input(const TokenStream& s) { return write_records(s, true); }

}  // namespace varrow

namespace {

int hand_over(const std::vector<std::uint8_t>& bytes, varrow_buf* out) {
  auto* p = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!p) return VARROW_INTERNAL;
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  out->ptr = p;
  out->len = bytes.size();
  return VARROW_OK;
}

int hand_over_message(const std::string& message, int status, varrow_buf* out) {
  std::vector<std::uint8_t> bytes(message.begin(), message.end());
  return hand_over(bytes, out) == VARROW_OK ? status : VARROW_INTERNAL;
}

}  // namespace

extern "C" int varrow_expand(const uint8_t* in, size_t len, varrow_buf* out) {
  if (!out) return VARROW_INTERNAL;
  out->ptr = nullptr;
  out->len = 0;
  try {
    std::string why;
    auto input = varrow::decode(in, in ? len : 0, &why);
    if (!input) return hand_over_message(why, VARROW_BAD_INPUT, out);
    varrow::TokenStream tokens;
    try {
      tokens = varrow::run_derive(*input).tokens;
    } catch (const varrow::InternalFault& f) {
      // The item never parsed, so there is nothing to attach fallback
      // implementations to: the error alone.
      varrow::error_at(varrow::kCallSite, "varrow internal error: " + f.what).to_compile_error(tokens);
    }
    return hand_over(varrow::encode(tokens), out);
  } catch (const std::bad_alloc&) {
    return hand_over_message("varrow internal error: out of memory", VARROW_INTERNAL, out);
  } catch (...) {
    return hand_over_message("varrow internal error: unexpected exception", VARROW_INTERNAL, out);
  }
}

extern "C" void varrow_free(varrow_buf buf) { std::free(buf.ptr); }
