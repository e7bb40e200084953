#include "base.hpp"

namespace varrow {

// ---------------------------------------------------------------------------
// Checks

[[noreturn]] void internal_fault(const char* file, int line, const char* cond) {
  // The file's name without its directories, whichever separator they use.
  const char* base = file;
  for (const char* c = file; *c; ++c)
    if (*c == '/' || *c == '\\') base = c + 1;
  String what = base;
  what += ':';
  append_decimal(what, static_cast<std::uint64_t>(line));
  what += ": check failed: ";
  what += cond;
  throw InternalFault{move(what)};
}

// ---------------------------------------------------------------------------
// Raw storage

namespace base {

namespace {

[[noreturn]] void out_of_memory() { throw std::bad_alloc(); }
void* checked(void* p) {
  if (!p) out_of_memory();
  return p;
}

// Heap room carries no header: malloc's room starts on a 16-byte boundary,
// and room borrowed from an Arena starts 8 bytes past one. Where malloc
// promises less than 16 bytes, or for elements aligned past 8, arrays take
// heap room even when an arena is offered.
constexpr bool kCanBorrow = kMallocAlign >= 16;
bool borrowed(const void* p) { return kCanBorrow && (reinterpret_cast<std::uintptr_t>(p) & 15) == 8; }

}  // namespace

// Over-aligned room is aligned by hand within a larger malloc'd block, whose
// start is kept just below the address handed out: the aligned forms of
// operator new are missing from some C++ runtimes still in use (macOS before
// 10.13).
void* allocate(std::size_t bytes, std::size_t align) {
  if (align <= kMallocAlign) return checked(std::malloc(bytes ? bytes : 1));
  const std::size_t extra = align + sizeof(void*);
  if (bytes > SIZE_MAX - extra) out_of_memory();
  void* raw = checked(std::malloc(bytes + extra));
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
  std::memcpy(reinterpret_cast<void*>(at - sizeof(void*)), &raw, sizeof raw);
  return reinterpret_cast<void*>(at);
}

void* borrow(Arena& arena, std::uint32_t* cap, std::size_t n, std::size_t elem, std::size_t align) {
  // A count of 32 bits times an element's size fits in 64 bits.
  const std::uint64_t bytes = std::uint64_t{count32(n)} * elem;
  if (bytes > SIZE_MAX - 16) out_of_memory();
  *cap = static_cast<std::uint32_t>(n);
  if (!kCanBorrow || align > 8) return allocate(static_cast<std::size_t>(bytes), align);
  return arena.allocate_past(static_cast<std::size_t>(bytes));
}

std::uint32_t count32(std::size_t n) {
  if (n > UINT32_MAX) out_of_memory();
  return static_cast<std::uint32_t>(n);
}

void release(void* p, std::size_t align) {
  if (!p || borrowed(p)) return;
  if (align > kMallocAlign) std::memcpy(&p, static_cast<char*>(p) - sizeof(void*), sizeof p);
  std::free(p);
}

std::uint32_t grown_capacity(std::uint32_t cap, std::size_t need, std::size_t elem) {
  count32(need);
  std::uint64_t c = cap ? cap : (elem < 64 ? 64 / elem : 1);
  while (c < need) c = c * elem < (64u << 10) ? c * 2 : c + c / 2;
  return c > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(c);
}

void* resize_bytes(void* data, std::uint32_t cap, std::size_t elem) {
  const std::size_t bytes = elem * cap;
  if (bytes / elem != cap) out_of_memory();
  return checked(std::realloc(data, bytes ? bytes : 1));
}

void* resize_array(void* data, std::uint32_t size, std::uint32_t cap, std::size_t elem) {
  if (data && !borrowed(data)) return resize_bytes(data, cap, elem);
  // No room yet, or borrowed room, whose elements move out to the heap.
  const std::size_t bytes = elem * cap;
  if (bytes / elem != cap) out_of_memory();
  void* fresh = checked(std::malloc(bytes ? bytes : 1));
  if (data) std::memcpy(fresh, data, elem * (size < cap ? size : cap));
  return fresh;
}

void* grow_bytes(void* data, std::uint32_t size, std::uint32_t* cap, std::size_t need, std::size_t elem) {
  const std::uint32_t fresh = grown_capacity(*cap, need, elem);
  data = resize_array(data, size, fresh, elem);
  *cap = fresh;
  return data;
}

void* append_bytes(void* data, std::uint32_t size, std::uint32_t* cap, const void* p, std::size_t n,
                   std::size_t elem) {
  if (n == 0) return data;
  if (n > *cap - size) {
    // `p` may point into the array, whose bytes move when it grows.
    const auto* bytes = static_cast<const char*>(data);
    const auto* from = static_cast<const char*>(p);
    const bool inside = data && from >= bytes && from < bytes + elem * size;
    const std::size_t offset = inside ? static_cast<std::size_t>(from - bytes) : 0;
    data = grow_bytes(data, size, cap, size + n, elem);
    if (inside) p = static_cast<const char*>(data) + offset;
  }
  std::memcpy(static_cast<char*>(data) + elem * size, p, elem * n);
  return data;
}

}  // namespace base

// ---------------------------------------------------------------------------
// Arena

Arena::~Arena() {
  while (blocks_) {
    void* before;
    std::memcpy(&before, blocks_, sizeof before);
    std::free(blocks_);
    blocks_ = before;
  }
}

void* Arena::allocate_block(std::size_t bytes, std::size_t align) {
  // Blocks grow from 8 KiB, room for a typical item's tree and model, to
  // 64 KiB, so a large item wastes at most the end of its last; a record
  // larger than that gets a block of its own.
  constexpr std::size_t kFirst = 8u << 10, kMost = 64u << 10;
  std::size_t size = blocks_ ? 2 * (end_ - reinterpret_cast<std::uintptr_t>(blocks_)) : kFirst;
  if (size > kMost) size = kMost;
  if (bytes > SIZE_MAX / 2) base::out_of_memory();
  if (size < sizeof(void*) + align + bytes) size = sizeof(void*) + align + bytes;
  char* b = static_cast<char*>(base::checked(std::malloc(size)));
  std::memcpy(b, &blocks_, sizeof blocks_);
  blocks_ = b;
  end_ = reinterpret_cast<std::uintptr_t>(b) + size;
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(b) + sizeof(void*) + align - 1) & ~(align - 1);
  at_ = reinterpret_cast<char*>(at + bytes);
  return reinterpret_cast<void*>(at);
}

void* Arena::allocate_past(std::size_t bytes) {
  // The first address of the free room that lies 8 past a 16-byte boundary.
  const std::uintptr_t at = ((reinterpret_cast<std::uintptr_t>(at_) + 7) & ~std::uintptr_t{15}) + 8;
  if (at_ && at <= end_ && bytes <= end_ - at) {
    at_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
  }
  if (bytes > SIZE_MAX - 8) base::out_of_memory();
  return static_cast<char*>(allocate_block(bytes + 8, 16)) + 8;
}

// ---------------------------------------------------------------------------
// String

String::String(std::size_t n, char c) { append(n, c); }

String& String::operator=(String&& o) noexcept {
  if (this != &o) {
    std::free(data_);
    data_ = o.data_;
    size_ = o.size_;
    cap_ = o.cap_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  return *this;
}

void String::reserve(std::size_t n) {
  if (n <= cap_) return;
  base::count32(n);
  data_ = static_cast<char*>(base::resize_bytes(data_, static_cast<std::uint32_t>(n), 1));
  cap_ = static_cast<std::uint32_t>(n);
}

void String::grow(std::size_t need) {
  const std::uint32_t cap = base::grown_capacity(cap_, need, 1);
  data_ = static_cast<char*>(base::resize_bytes(data_, cap, 1));
  cap_ = cap;
}

void String::append_slow(Str s) {
  // `s` may point into this string, whose bytes move when it grows.
  const bool inside = data_ && s.data() >= data_ && s.data() < data_ + size_;
  const std::size_t offset = inside ? static_cast<std::size_t>(s.data() - data_) : 0;
  grow(size_ + s.size());
  std::memcpy(data_ + size_, inside ? data_ + offset : s.data(), s.size());
  size_ += static_cast<std::uint32_t>(s.size());
}

void String::append(std::size_t n, char c) {
  if (n == 0) return;
  std::memset(room(n), c, n);
  commit(n);
}

String operator+(Str a, Str b) {
  String out;
  out.reserve(a.size() + b.size());
  out.append(a);
  out.append(b);
  return out;
}

String cat(std::initializer_list<Str> pieces) {
  std::size_t n = 0;
  for (Str p : pieces) n += p.size();
  String out;
  out.reserve(n);
  for (Str p : pieces) out.append(p);
  return out;
}

char* put_decimal(char* out, std::uint64_t v) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *out++ = digits[--n];
  return out;
}

void append_decimal(String& out, std::uint64_t v) {
  char* const p = out.room(20);
  out.commit(static_cast<std::size_t>(put_decimal(p, v) - p));
}

String decimal(std::uint64_t v) {
  String out;
  append_decimal(out, v);
  return out;
}

// ---------------------------------------------------------------------------
// NameSet

namespace {

std::size_t hash_of(Str s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

Str NameSet::operator[](std::size_t i) const {
  if (ends_.empty()) {
    const std::uint32_t begin = i == 0 ? 0 : few_ends_[i - 1];
    return {few_chars_ + begin, few_ends_[i] - begin};
  }
  const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
  return {chars_.data() + begin, ends_[i] - begin};
}

std::size_t NameSet::slot_of(Str name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash_of(name) & mask;
  while (slots_[i] != 0 && (*this)[slots_[i] - 1] != name) i = (i + 1) & mask;
  return i;
}

std::uint32_t NameSet::find_in_order(Str name) const {
  for (std::size_t k = 0; k < size(); ++k)
    if ((*this)[k] == name) return static_cast<std::uint32_t>(k);
  return npos;
}

void NameSet::append(Str name) {
  if (ends_.empty()) {
    const std::uint32_t used = count_ == 0 ? 0 : few_ends_[count_ - 1];
    if (count_ < kLinear && name.size() <= kFewBytes - used) {
      if (!name.empty()) std::memcpy(few_chars_ + used, name.data(), name.size());
      few_ends_[count_++] = static_cast<std::uint8_t>(used + name.size());
      return;
    }
    // The room here is full: every name so far moves to the buffer.
    chars_.append(Str(few_chars_, used));
    ends_.reserve(count_ + 1);
    for (std::uint32_t k = 0; k < count_; ++k) ends_.push_back(few_ends_[k]);
  }
  chars_.append(name);
  ends_.push_back(static_cast<std::uint32_t>(chars_.size()));
  ++count_;
}

void NameSet::grow() {
  Vec<std::uint32_t> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? 32 : old.size() * 2, 0);
  for (std::uint32_t k = 0; k < size(); ++k) slots_[slot_of((*this)[k])] = k + 1;
}

std::uint32_t NameSet::add(Str name) {
  if (slots_.empty() && size() < kLinear) {
    const std::uint32_t k = find_in_order(name);
    if (k != npos) return k;
    append(name);
    return count_ - 1;
  }
  // At most half full, so probes stay short and always reach an empty slot.
  if ((size() + 1) * 2 > slots_.size()) grow();
  const std::size_t i = slot_of(name);
  if (slots_[i] == 0) {
    append(name);
    slots_[i] = count_;
  }
  return slots_[i] - 1;
}

std::uint32_t NameSet::find(Str name) const {
  if (slots_.empty()) return find_in_order(name);
  const std::size_t i = slot_of(name);
  return slots_[i] == 0 ? npos : slots_[i] - 1;
}

}  // namespace varrow
