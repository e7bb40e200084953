/*
 * Stores token text in a pool of chunks and builds token streams that refer to it by offset. Text
 * is copied, borrowed in place, or added once per key address, and all chunks share one 32-bit
 * offset space. Stream builders record a text's offset and length along with the pool's tag, so a
 * stream needs its pool set before it takes an identifier or literal; punctuation needs none. A
 * span table pairs a location with a resolving span and hands out the pair's index as a marked
 * span id.
 */
#include "token.hpp"

namespace varrow {

// ---------------------------------------------------------------------------
// TextPool

namespace {

// Bits of the pool's address: pools alive at the same time differ.
std::uint8_t tag_of(const void* p) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const auto t = static_cast<std::uint8_t>((a >> 4) ^ (a >> 12) ^ (a >> 20) ^ (a >> 28));
  return t == 0 ? 1 : t;  // 0 is no pool's: tokens without text carry it
}

std::size_t hash_key(const void* key, std::size_t mask) {
  const auto a = reinterpret_cast<std::uintptr_t>(key);
  // The product is formed first, then shifted, then masked, so `mask` must be a power of two minus
  // one.
  return static_cast<std::size_t>((a >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

}  // namespace

TextPool::TextPool(std::size_t expected)
    : expected_(expected > UINT32_MAX / 2 ? UINT32_MAX / 2 : static_cast<std::uint32_t>(expected)),
      tag_(tag_of(this)) {}

TextPool::~TextPool() {
  for (std::uint32_t i = 0; i < count_; ++i)
    if (chunks_[i].owned) std::free(chunks_[i].data);
}

void TextPool::new_chunk(char* data, std::uint32_t cap, bool owned) {
  // A chunk starts where the text of the one before it ends; the rest of
  // that one stays unused.
  const std::uint64_t start = count_ ? std::uint64_t{chunks_[count_ - 1].start} + used_ : 0;
  // Ownership of `data` passes in with the call, so an owned buffer is freed here before throwing.
  if (count_ == kMaxChunks || start + cap > UINT32_MAX) {
    if (owned) std::free(data);
    throw std::bad_alloc();
  }
  chunks_[count_++] = Chunk{data, static_cast<std::uint32_t>(start), cap, owned};
  // A borrowed chunk counts as full from the start, so add() never writes into the caller's text.
  used_ = owned ? 0 : cap;
}

std::uint32_t TextPool::add(Str s) {
  // Empty text takes no bytes and creates no chunk; its offset is just the current end.
  if (s.empty()) return count_ ? chunks_[count_ - 1].start + used_ : 0;
  if (s.size() > UINT32_MAX) throw std::bad_alloc();
  const auto n = static_cast<std::uint32_t>(s.size());
  if (count_ == 0 || chunks_[count_ - 1].cap - used_ < n) {
    // Each new owned chunk is at least twice the largest owned one: with `expected_` 100 the first
    // holds 256 bytes and the second 512, or more if the text needs it.
    std::uint64_t cap = expected_ < 256 ? 256 : expected_;
    for (std::uint32_t i = 0; i < count_; ++i)
      if (chunks_[i].owned && std::uint64_t{chunks_[i].cap} * 2 > cap) cap = std::uint64_t{chunks_[i].cap} * 2;
    if (cap < n) cap = n;
    if (cap > UINT32_MAX) cap = UINT32_MAX;
    auto* data = static_cast<char*>(std::malloc(cap));
    if (!data) throw std::bad_alloc();
    new_chunk(data, static_cast<std::uint32_t>(cap), true);
  }
  Chunk& c = chunks_[count_ - 1];
  std::memcpy(c.data + used_, s.data(), n);
  const std::uint32_t at = c.start + used_;
  used_ += n;
  return at;
}

// The bytes are neither copied nor freed here, so they must outlive the pool's use of them.
std::uint32_t TextPool::borrow(Str s) {
  if (s.size() > UINT32_MAX) throw std::bad_alloc();
  if (s.empty()) return add(s);
  // Text added later goes to a chunk of its own after the borrowed one.
  new_chunk(const_cast<char*>(s.data()), static_cast<std::uint32_t>(s.size()), false);
  return chunks_[count_ - 1].start;
}

std::uint32_t TextPool::add_once(const void* key, Str s) {
  std::size_t size = once_.empty() ? kFewOnce : once_.size();
  // The table stays at most half full, so probing always meets a free slot: at size 8, a fifth key
  // doubles it to 16.
  if ((once_count_ + 1) * 2 > size) {
    // The table doubles, on the heap.
    Vec<Once> old;
    old.swap(once_);
    once_.resize(size * 2, Once{nullptr, 0});
    // An empty `old` means the entries were still in the inline table.
    const Once* const from = old.empty() ? few_once_ : old.data();
    for (std::size_t k = 0; k < size; ++k) {
      if (!from[k].key) continue;
      std::size_t i = hash_key(from[k].key, size * 2 - 1);
      while (once_[i].key) i = (i + 1) & (size * 2 - 1);
      once_[i] = from[k];
    }
    size *= 2;
  }
  Once* const slots = once_.empty() ? few_once_ : once_.data();
  // Keys compare by address, not content: equal text at two addresses is stored twice.
  std::size_t i = hash_key(key, size - 1);
  while (slots[i].key && slots[i].key != key) i = (i + 1) & (size - 1);
  if (!slots[i].key) {
    slots[i] = Once{key, add(s)};
    ++once_count_;
  }
  return slots[i].at;
}

// ---------------------------------------------------------------------------
// Token streams

Span range_first_span(TokenRange r) { return r.empty() ? kCallSite : r.begin->span; }

Span range_last_span(TokenRange r) {
  if (r.empty()) return kCallSite;
  // The last token of a balanced run is either a leaf or a group's Close,
  // which carries the whole group's span.
  return (r.end - 1)->span;
}

Span SpanTable::location(Span s) const {
  // Unmarked spans and indexes beyond the table come back unchanged.
  return is_made(s) && (s.id & ~kMadeSpan) < pairs_.size() ? pairs_[s.id & ~kMadeSpan].at : s;
}

Span SpanTable::resolved_at(Span at, Span resolved) {
  // Made spans are reduced to what they hold first, so pairs don't chain through other pairs.
  if (is_made(resolved)) resolved = pairs_[resolved.id & ~kMadeSpan].resolved;
  at = location(at);
  if (at == resolved) return at;
  return add(SpanPair{at, resolved});
}

Span SpanTable::add(SpanPair p) {
  pairs_.push_back(p);
  return Span{kMadeSpan | static_cast<std::uint32_t>(pairs_.size() - 1)};
}

Token TokenStream::make(Kind kind, Str text, Span span) {
  VARROW_CHECK(pool != nullptr);
  return Token{.kind = kind,
               .pool = pool->tag(),
               .span = span,
               .w0 = pool->add(text),
               .w1 = static_cast<std::uint32_t>(text.size())};
}

void TokenStream::ident(Str text, Span span) { toks.push_back(make(Kind::Ident, text, span)); }

// The text's address is its key, so it must keep the same content there while the pool is in use,
// as a string literal does.
void TokenStream::fixed_ident(Str text, Span span) {
  VARROW_CHECK(pool != nullptr);
  toks.push_back(Token{.kind = Kind::Ident,
                       .pool = pool->tag(),
                       .span = span,
                       .w0 = pool->add_once(text.data(), text),
                       .w1 = static_cast<std::uint32_t>(text.size())});
}

void TokenStream::literal(Str source_text, Span span) { toks.push_back(make(Kind::Literal, source_text, span)); }

void TokenStream::punct(char c, Spacing spacing, Span span) {
  toks.push_back(Token{.ch = c, .flags = spacing == Spacing::Joint ? Token::kJoint : std::uint8_t{0}, .span = span});
}

void TokenStream::puncts(Str chars, Span span) {
  // For `->`, `-` is joint and `>` is alone, which is how gt_is_arrow() recognises an arrow.
  for (std::size_t i = 0; i < chars.size(); ++i)
    punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStream::lifetime(Str name, Span span) {
  punct('\'', Spacing::Joint, span);
  ident(name, span);
}

void TokenStream::append(const TokenStream& s) {
  if (s.empty()) return;
  // Copied tokens keep their offsets, which mean something only in the pool they came from; a
  // stream without a pool therefore adopts the source's before the check.
  if (!pool) pool = s.pool;
  VARROW_CHECK(s.pool == nullptr || s.pool == pool);
  toks.append(s.toks.begin(), s.toks.end());
}

}  // namespace varrow
