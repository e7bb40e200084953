// The engine's base layer: the few containers and values every module uses,
// written over <cstddef>, <cstdint>, <cstdlib>, <cstring>, <new> and
// <initializer_list> only. The type traits it needs come from the
// compiler's built-ins, which GCC, Clang and MSVC all offer: <type_traits>
// would be a third of what every unit parses of this header.
//
// The engine is compiled in every clean build of a crate that uses varrow,
// so these types are written for compile time first: no layering of
// templates, few members per template, and growth out of line, shared by
// every element type that moves as bytes. Containers count in 32 bits, which
// keeps them at 16 bytes; growing past that is an out-of-memory error.
//
// Memory that cannot be had throws std::bad_alloc, which the C entry turns
// into an error message (see abi.cpp). Broken invariants throw
// InternalFault (VARROW_CHECK). Nothing else throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

// GCC reports the members of a value held in an Optional's storage as maybe
// unset where it inlines the value's destructor into code that moved it
// out (a false positive of -Wmaybe-uninitialized at -O2). It is silenced for
// the code of this header only; the engine's tests run under the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace varrow {

// ---------------------------------------------------------------------------
// Traits and moves

template <class T>
struct RemoveRef {
  using type = T;
};
template <class T>
struct RemoveRef<T&> {
  using type = T;
};
template <class T>
struct RemoveRef<T&&> {
  using type = T;
};
template <class T>
using remove_ref_t = typename RemoveRef<T>::type;

template <class T>
inline constexpr bool kTriviallyCopyable = __is_trivially_copyable(T);
#if defined(__clang__) || defined(_MSC_VER)
template <class T>
inline constexpr bool kTriviallyDestructible = __is_trivially_destructible(T);
#else
template <class T>
inline constexpr bool kTriviallyDestructible = __has_trivial_destructor(T);
#endif

constexpr bool constant_evaluated() noexcept { return __builtin_is_constant_evaluated(); }

template <class T>
constexpr remove_ref_t<T>&& move(T&& t) noexcept {
  return static_cast<remove_ref_t<T>&&>(t);
}
template <class T>
constexpr T&& forward(remove_ref_t<T>& t) noexcept {
  return static_cast<T&&>(t);
}

template <class T, std::size_t N>
constexpr std::size_t countof(const T (&)[N]) {
  return N;
}

// ---------------------------------------------------------------------------
// Checks

// A broken invariant inside the engine. Thrown only for faults the engine
// itself has made; the C entry turns it into a compile error.
struct InternalFault;
[[noreturn]] void internal_fault(const char* file, int line, const char* cond);
#define VARROW_CHECK(cond) ((cond) ? void(0) : ::varrow::internal_fault(__FILE__, __LINE__, #cond))

// ---------------------------------------------------------------------------
// Str: a view of bytes owned elsewhere

class Str {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Str() = default;
  constexpr Str(const char* p, std::size_t n) : p_(p), n_(n) {}
  constexpr Str(const char* s) : p_(s), n_(length(s)) {}  // NOLINT: implicit, like a literal
  // Anything with data() and size() (our String; the tools' std::string).
  template <class S, class = decltype(static_cast<const char*>(static_cast<const S*>(nullptr)->data()) +
                                      static_cast<const S*>(nullptr)->size())>
  constexpr Str(const S& s) : p_(s.data()), n_(s.size()) {}  // NOLINT: implicit by design

  [[nodiscard]] constexpr const char* data() const { return p_; }
  [[nodiscard]] constexpr std::size_t size() const { return n_; }
  [[nodiscard]] constexpr bool empty() const { return n_ == 0; }
  [[nodiscard]] constexpr const char* begin() const { return p_; }
  [[nodiscard]] constexpr const char* end() const { return p_ + n_; }
  constexpr char operator[](std::size_t i) const { return p_[i]; }
  [[nodiscard]] constexpr char front() const { return p_[0]; }
  [[nodiscard]] constexpr char back() const { return p_[n_ - 1]; }

  // Positions and lengths past the end are clamped to it.
  [[nodiscard]] constexpr Str substr(std::size_t pos, std::size_t n = npos) const {
    if (pos > n_) pos = n_;
    if (n > n_ - pos) n = n_ - pos;
    return {p_ + pos, n};
  }
  constexpr void remove_prefix(std::size_t n) {
    p_ += n;
    n_ -= n;
  }
  constexpr void remove_suffix(std::size_t n) { n_ -= n; }
  [[nodiscard]] std::size_t find(char c, std::size_t pos = 0) const {
    if (pos >= n_) return npos;
    const void* at = std::memchr(p_ + pos, c, n_ - pos);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - p_) : npos;
  }
  [[nodiscard]] constexpr bool starts_with(Str s) const;

 private:
  static constexpr std::size_t length(const char* s) {
    if (constant_evaluated()) {
      std::size_t n = 0;
      while (s[n]) ++n;
      return n;
    }
    return std::strlen(s);
  }

  const char* p_ = nullptr;
  std::size_t n_ = 0;
};

// Non-members, so that a String or a literal on either side converts.
constexpr bool operator==(Str a, Str b) {
  if (a.size() != b.size()) return false;
  if (constant_evaluated()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0;
}
// Bytewise, as unsigned characters; a prefix sorts first.
constexpr bool operator<(Str a, Str b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}
constexpr bool Str::starts_with(Str s) const { return n_ >= s.n_ && substr(0, s.n_) == s; }

// ---------------------------------------------------------------------------
// Raw storage, shared by every container

class Arena;

namespace base {

inline constexpr std::size_t kMallocAlign = alignof(std::max_align_t);

// An array's room is malloc's, or borrowed from an Arena, which the room's
// address tells apart (see base.cpp), so a Vec carries no mark.

// Heap room of `bytes` aligned to `align`; never null (throws std::bad_alloc).
void* allocate(std::size_t bytes, std::size_t align);
// Room for `n` elements of `elem` bytes aligned to `align`, borrowed from
// `arena`; `*cap` becomes `n`.
void* borrow(Arena& arena, std::uint32_t* cap, std::size_t n, std::size_t elem, std::size_t align);
// `n` as a container's count; throws std::bad_alloc past 32 bits.
std::uint32_t count32(std::size_t n);
// Gives back an array's room; borrowed room stays with its arena.
void release(void* p, std::size_t align);
// The capacity to grow to from `cap` to hold `need` elements of `elem`
// bytes: at first room for 64 bytes or one element, then doubling, and half
// as much again past 64 KiB, where growing costs little and room unused
// counts. Throws std::bad_alloc past 32 bits.
std::uint32_t grown_capacity(std::uint32_t cap, std::size_t need, std::size_t elem);
// Moves a buffer (from malloc, of elements that move as bytes) to one of
// `cap` elements, keeping its elements; the old buffer is gone.
void* resize_bytes(void* data, std::uint32_t cap, std::size_t elem);
// The same for an array's room (see allocate); borrowed room is copied out
// to the heap.
void* resize_array(void* data, std::uint32_t size, std::uint32_t cap, std::size_t elem);
// The growth of an array of elements that move as bytes, one function for
// every such element type: `data` holds `size` elements of `elem` bytes in
// room for `*cap`, and each returns the buffer, which may have moved.
// Room for `need` elements:
void* grow_bytes(void* data, std::uint32_t size, std::uint32_t* cap, std::size_t need, std::size_t elem);
// The `n` elements at `p`, which may lie inside the array, appended:
void* append_bytes(void* data, std::uint32_t size, std::uint32_t* cap, const void* p, std::size_t n,
                   std::size_t elem);
}  // namespace base

// ---------------------------------------------------------------------------
// Arena: room given back all at once

// Room for the many small records of one item (its syntax tree, its model),
// taken in blocks and freed together when the arena ends: what is placed in
// it is never freed one by one, so it must end before the arena does.
// Moving an arena keeps its room where it is.
class Arena {
 public:
  Arena() = default;
  Arena(Arena&& o) noexcept : blocks_(o.blocks_), at_(o.at_), end_(o.end_) {
    o.blocks_ = nullptr;
    o.at_ = nullptr;
  }
  // Not assigned: an owner's members assigned after it would destroy their
  // old values in room already given back.
  Arena& operator=(Arena&&) = delete;
  ~Arena();
  // `bytes` of uninitialised room aligned to `align`, a power of two;
  // throws std::bad_alloc.
  void* allocate(std::size_t bytes, std::size_t align) {
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(at_) + align - 1) & ~(align - 1);
    if (at_ && at <= end_ && bytes <= end_ - at) {
      at_ = reinterpret_cast<char*>(at + bytes);
      return reinterpret_cast<void*>(at);
    }
    return allocate_block(bytes, align);
  }
  // `bytes` of room starting 8 bytes past a 16-byte boundary: an array's
  // borrowed room, told apart from malloc's by where it starts.
  void* allocate_past(std::size_t bytes);

 private:
  // allocate() past the newest block: a new one.
  void* allocate_block(std::size_t bytes, std::size_t align);
  void* blocks_ = nullptr;   // the newest; each starts with a link to the one before
  char* at_ = nullptr;       // its free room
  std::uintptr_t end_ = 0;
};

// ---------------------------------------------------------------------------
// Vec: a growable array

template <class T>
class Vec {
  // Grown with realloc: elements that move as bytes and malloc aligns.
  static constexpr bool kBytes = kTriviallyCopyable<T> && alignof(T) <= base::kMallocAlign;

 public:
  Vec() = default;
  Vec(std::initializer_list<T> init) {
    reserve(init.size());
    append(init.begin(), init.end());
  }
  Vec(const Vec& o) {
    reserve(o.size());
    append(o.begin(), o.end());
  }
  Vec(Vec&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  Vec& operator=(const Vec& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      destroy();
      data_ = o.data_;
      size_ = o.size_;
      cap_ = o.cap_;
      o.data_ = nullptr;
      o.size_ = o.cap_ = 0;
    }
    return *this;
  }
  ~Vec() { destroy(); }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t capacity() const { return cap_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] T* data() { return data_; }
  [[nodiscard]] const T* data() const { return data_; }
  [[nodiscard]] T* begin() { return data_; }
  [[nodiscard]] T* end() { return data_ + size_; }
  [[nodiscard]] const T* begin() const { return data_; }
  [[nodiscard]] const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] T& front() { return data_[0]; }
  [[nodiscard]] const T& front() const { return data_[0]; }
  [[nodiscard]] T& back() { return data_[size_ - 1]; }
  [[nodiscard]] const T& back() const { return data_[size_ - 1]; }

  // Room for exactly `n` elements, unless there is more already.
  void reserve(std::size_t n) {
    if (n > cap_) reallocate(n);
  }
  // As reserve, but the room of an array that has none yet is borrowed from
  // `arena`, when there is one: the arena frees it, and growing past it
  // moves the elements to the heap.
  void reserve_in(Arena* arena, std::size_t n) {
    if (arena && !data_) data_ = static_cast<T*>(base::borrow(*arena, &cap_, n, sizeof(T), alignof(T)));
    else reserve(n);
  }
  // Gives back the room beyond the elements, when it is more than a little.
  void shrink_to_fit() {
    if (cap_ - size_ > size_ / 4 + 4) reallocate(size_);
  }
  // An element may come from this array itself: it is copied before the
  // array grows.
  void push_back(const T& v) {
    if constexpr (kBytes) {
      if (size_ == cap_) return append(&v, &v + 1);
    } else {
      if (size_ == cap_) return push_slow(T(v));
    }
    new (data_ + size_) T(v);
    ++size_;
  }
  void push_back(T&& v) {
    if constexpr (kBytes) {
      if (size_ == cap_) return append(&v, &v + 1);
    } else {
      if (size_ == cap_) return push_slow(varrow::move(v));
    }
    new (data_ + size_) T(varrow::move(v));
    ++size_;
  }
  // Appends a value-initialised element.
  T& emplace_back() {
    if (size_ == cap_) grow_to(size_ + 1);
    T* p = new (data_ + size_) T();
    ++size_;
    return *p;
  }
  // Room for `n` more elements at the end, counted in the size and left
  // for the caller to fill: for elements that move as bytes.
  T* extend(std::size_t n) {
    static_assert(kBytes);
    if (n > cap_ - size_) grow_to(size_ + n);
    T* const p = data_ + size_;
    size_ += static_cast<std::uint32_t>(n);
    return p;
  }
  void pop_back() {
    --size_;
    if constexpr (!kTriviallyDestructible<T>) data_[size_].~T();
  }
  // Appends [b, e), which may lie inside this array.
  void append(const T* b, const T* e);
  // Inserts `v` before index `at`.
  void insert(std::size_t at, const T& v);
  // Removes the first `n` elements.
  void erase_prefix(std::size_t n);
  void resize(std::size_t n) { resize(n, T()); }
  void resize(std::size_t n, const T& v);
  void clear() {
    if constexpr (!kTriviallyDestructible<T>)
      for (std::uint32_t i = 0; i < size_; ++i) data_[i].~T();
    size_ = 0;
  }
  void swap(Vec& o) noexcept {
    Vec t(varrow::move(o));
    o = varrow::move(*this);
    *this = varrow::move(t);
  }

 private:
  void destroy() {
    clear();
    if (data_) base::release(data_, alignof(T));
    data_ = nullptr;
    cap_ = 0;
  }
  void grow_to(std::size_t need) {
    if constexpr (kBytes) data_ = static_cast<T*>(base::grow_bytes(data_, size_, &cap_, need, sizeof(T)));
    else reallocate(base::grown_capacity(cap_, need, sizeof(T)));
  }
  void reallocate(std::size_t cap);
  void push_slow(T&& v) {
    grow_to(size_ + 1);
    new (data_ + size_) T(varrow::move(v));
    ++size_;
  }

  T* data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};

template <class T>
void Vec<T>::reallocate(std::size_t n) {
  const std::uint32_t cap = base::count32(n);
  if constexpr (kBytes) {
    data_ = static_cast<T*>(base::resize_array(data_, size_, cap, sizeof(T)));
    cap_ = cap;
  } else {
    T* fresh = static_cast<T*>(base::allocate(sizeof(T) * cap, alignof(T)));
    for (std::uint32_t i = 0; i < size_; ++i) {
      new (fresh + i) T(varrow::move(data_[i]));
      data_[i].~T();
    }
    if (data_) base::release(data_, alignof(T));
    data_ = fresh;
    cap_ = cap;
  }
}

template <class T>
void Vec<T>::append(const T* b, const T* e) {
  const auto n = static_cast<std::size_t>(e - b);
  if constexpr (kBytes) {
    data_ = static_cast<T*>(base::append_bytes(data_, size_, &cap_, b, n, sizeof(T)));
  } else {
    if (n == 0) return;
    if (size_ + n > cap_) {
      if (b >= data_ && b < data_ + size_) {
        // The run is part of this array: copy it out before growing.
        Vec copy;
        copy.append(b, e);
        return append(copy.begin(), copy.end());
      }
      grow_to(size_ + n);
    }
    for (std::size_t i = 0; i < n; ++i) new (data_ + size_ + i) T(b[i]);
  }
  size_ += static_cast<std::uint32_t>(n);
}

template <class T>
void Vec<T>::insert(std::size_t at, const T& v) {
  T copy(v);
  if (size_ == cap_) grow_to(size_ + 1);
  if constexpr (kBytes) {
    std::memmove(static_cast<void*>(data_ + at + 1), data_ + at, (size_ - at) * sizeof(T));
    new (data_ + at) T(varrow::move(copy));
  } else {
    if (at == size_) {
      new (data_ + size_) T(varrow::move(copy));
    } else {
      new (data_ + size_) T(varrow::move(data_[size_ - 1]));
      for (std::size_t i = size_ - 1; i > at; --i) data_[i] = varrow::move(data_[i - 1]);
      data_[at] = varrow::move(copy);
    }
  }
  ++size_;
}

template <class T>
void Vec<T>::erase_prefix(std::size_t n) {
  if (n == 0) return;
  if constexpr (kBytes) {
    std::memmove(static_cast<void*>(data_), data_ + n, (size_ - n) * sizeof(T));
    size_ -= static_cast<std::uint32_t>(n);
  } else {
    for (std::size_t i = n; i < size_; ++i) data_[i - n] = varrow::move(data_[i]);
    while (n--) pop_back();
  }
}

template <class T>
void Vec<T>::resize(std::size_t n, const T& v) {
  if (n <= size_) {
    while (size_ > n) pop_back();
    return;
  }
  if (n > cap_) {
    T copy(v);
    grow_to(n);
    while (size_ < n) new (data_ + size_++) T(copy);
    return;
  }
  while (size_ < n) new (data_ + size_++) T(v);
}

// ---------------------------------------------------------------------------
// String: owned bytes, and a builder of text

class String {
 public:
  String() = default;
  String(Str s) {  // NOLINT: implicit by design
    if (s.empty()) return;
    reserve(s.size());
    std::memcpy(data_, s.data(), s.size());
    size_ = static_cast<std::uint32_t>(s.size());
  }
  String(const char* s) : String(Str(s)) {}  // NOLINT: implicit by design
  String(std::size_t n, char c);
  String(const String& o) : String(o.view()) {}
  String(String&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  String& operator=(const String& o) {
    if (this != &o) {
      size_ = 0;
      append(Str(o));
    }
    return *this;
  }
  String& operator=(String&& o) noexcept;
  ~String() { std::free(data_); }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t capacity() const { return cap_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] char* data() { return data_; }
  [[nodiscard]] const char* data() const { return data_; }
  [[nodiscard]] const char* begin() const { return data_; }
  [[nodiscard]] const char* end() const { return data_ + size_; }
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] char back() const { return data_[size_ - 1]; }
  [[nodiscard]] Str view() const { return {data_, size_}; }

  void clear() { size_ = 0; }
  // Keeps the first `n` bytes.
  void truncate(std::size_t n) {
    if (n < size_) size_ = static_cast<std::uint32_t>(n);
  }
  // Room for exactly `n` bytes, unless there is more already.
  void reserve(std::size_t n);
  // Appends `s`, which may lie inside this string.
  void append(Str s) {
    if (s.empty()) return;
    if (s.size() > cap_ - size_) return append_slow(s);
    std::memcpy(data_ + size_, s.data(), s.size());
    size_ += static_cast<std::uint32_t>(s.size());
  }
  void append(const char* p, std::size_t n) { append(Str(p, n)); }
  void append(std::size_t n, char c);
  void push_back(char c) {
    if (size_ == cap_) grow(size_ + 1);
    data_[size_++] = c;
  }
  String& operator+=(Str s) {
    append(s);
    return *this;
  }
  String& operator+=(const char* s) {
    append(Str(s));
    return *this;
  }
  String& operator+=(char c) {
    push_back(c);
    return *this;
  }
  // Room for `n` more bytes, to be written at the returned pointer and
  // counted with commit().
  char* room(std::size_t n) {
    if (n > cap_ - size_) grow(size_ + n);
    return data_ + size_;
  }
  void commit(std::size_t n) { size_ += static_cast<std::uint32_t>(n); }
  // Gives up the bytes to a caller that frees them with std::free.
  char* release() {
    char* p = data_;
    data_ = nullptr;
    size_ = cap_ = 0;
    return p;
  }

 private:
  void grow(std::size_t need);
  void append_slow(Str s);

  char* data_ = nullptr;
  std::uint32_t size_ = 0, cap_ = 0;
};

String operator+(Str a, Str b);
// The pieces one after another.
String cat(std::initializer_list<Str> pieces);
// `v` in decimal written at `out`, which has room for 20 digits; returns
// the end.
char* put_decimal(char* out, std::uint64_t v);
// `v` in decimal.
void append_decimal(String& out, std::uint64_t v);
String decimal(std::uint64_t v);

// ---------------------------------------------------------------------------
// Optional: a value or none

struct NullOpt {
  explicit constexpr NullOpt(int) {}
};
inline constexpr NullOpt nullopt{0};

template <class T>
class Optional {
 public:
  Optional() {}  // NOLINT: the union stays uninitialised
  Optional(NullOpt) {}  // NOLINT: implicit by design
  Optional(const T& v) : has_(true) { new (&value_) T(v); }  // NOLINT
  Optional(T&& v) : has_(true) { new (&value_) T(varrow::move(v)); }  // NOLINT
  Optional(const Optional& o) : has_(o.has_) {
    if (has_) new (&value_) T(o.value_);
  }
  Optional(Optional&& o) noexcept : has_(o.has_) {
    if (has_) new (&value_) T(varrow::move(o.value_));
  }
  Optional& operator=(const Optional& o) {
    if (this != &o) {
      reset();
      if (o.has_) emplace(o.value_);
    }
    return *this;
  }
  Optional& operator=(Optional&& o) noexcept {
    if (this != &o) {
      reset();
      if (o.has_) emplace(varrow::move(o.value_));
    }
    return *this;
  }
  ~Optional() { reset(); }

  [[nodiscard]] bool has_value() const { return has_; }
  explicit operator bool() const { return has_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  [[nodiscard]] T value_or(T fallback) const { return has_ ? value_ : fallback; }

  void reset() {
    if constexpr (!kTriviallyDestructible<T>)
      if (has_) value_.~T();
    has_ = false;
  }
  template <class... A>
  T& emplace(A&&... args) {
    reset();
    new (&value_) T(varrow::forward<A>(args)...);
    has_ = true;
    return value_;
  }

 private:
  union {
    T value_;
  };
  bool has_ = false;
};

// ---------------------------------------------------------------------------
// Box: the owning pointer to one heap node (what a recursive type needs)

template <class T>
class Box {
 public:
  Box() = default;
  explicit Box(T* p) : p_(p) {}
  Box(Box&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Box& operator=(Box&& o) noexcept {
    if (this != &o) {
      delete p_;
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { delete p_; }

  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  [[nodiscard]] T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// ---------------------------------------------------------------------------
// Internal faults

struct InternalFault {
  String what;
};

// ---------------------------------------------------------------------------
// Expected: a value or the error that prevented it

struct Error;  // syntax.hpp: one syntax error

// A plain tagged union: cheaper to compile than a variant, and it is
// instantiated for many types.
template <class T, class E = Error>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : ok_(true) { new (&value_) T(varrow::move(value)); }      // NOLINT: implicit by design
  Expected(E&& error) : ok_(false) { new (&error_) E(varrow::move(error)); }  // NOLINT
  Expected(const E& error) : ok_(false) { new (&error_) E(error); }           // NOLINT
  // Propagating a failure, `return x.error();` where `x` is about to end,
  // moves the error on instead of copying it.
  Expected(E& error) : ok_(false) { new (&error_) E(varrow::move(error)); }  // NOLINT
  Expected(Expected&& o) noexcept : ok_(o.ok_) { take(varrow::move(o)); }
  Expected(const Expected& o) : ok_(o.ok_) {
    if (ok_) new (&value_) T(o.value_);
    else new (&error_) E(o.error_);
  }
  Expected& operator=(Expected&& o) noexcept {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      take(varrow::move(o));
    }
    return *this;
  }
  Expected& operator=(const Expected& o) {
    if (this != &o) *this = Expected(o);
    return *this;
  }
  ~Expected() { destroy(); }

  explicit operator bool() const { return ok_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  E& error() { return error_; }
  const E& error() const { return error_; }

 private:
  void take(Expected&& o) {
    if (ok_) new (&value_) T(varrow::move(o.value_));
    else new (&error_) E(varrow::move(o.error_));
  }
  void destroy() {
    if (ok_) value_.~T();
    else error_.~E();
  }

  bool ok_;
  union {
    T value_;
    E error_;
  };
};

struct Ok {};
using Status = Expected<Ok>;

// ---------------------------------------------------------------------------
// NameSet: a set of names with their order of arrival

// Each name gets the index it first arrived with. Lookups hash (open
// addressing), so a set of n names costs O(n) to build however the names
// are spread; a set of a few names is searched in order, with no table.
// The names are copied: a few short ones, the usual case, into room of the
// set's own, and all of them into one buffer past that.
class NameSet {
 public:
  static constexpr std::uint32_t npos = UINT32_MAX;

  // Adds `name` unless it is present; returns its index either way.
  std::uint32_t add(Str name);
  // Adds `name`; false when it was already present.
  bool insert(Str name) {
    const std::size_t before = size();
    add(name);
    return size() != before;
  }
  [[nodiscard]] std::uint32_t find(Str name) const;
  [[nodiscard]] bool contains(Str name) const { return find(name) != npos; }

  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // The name of index `i`.
  [[nodiscard]] Str operator[](std::size_t i) const;

  // The names in order of arrival.
  class Iterator {
   public:
    Iterator(const NameSet* s, std::size_t i) : s_(s), i_(i) {}
    Str operator*() const { return (*s_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    friend bool operator==(Iterator a, Iterator b) { return a.i_ == b.i_; }

   private:
    const NameSet* s_;
    std::size_t i_;
  };
  [[nodiscard]] Iterator begin() const { return {this, 0}; }
  [[nodiscard]] Iterator end() const { return {this, size()}; }

 private:
  // Up to this many names no table is built.
  static constexpr std::size_t kLinear = 8;
  // Room of the set's own for the names' bytes.
  static constexpr std::size_t kFewBytes = 48;

  [[nodiscard]] std::size_t slot_of(Str name) const;
  [[nodiscard]] std::uint32_t find_in_order(Str name) const;
  void append(Str name);
  void grow();

  // Until the names outgrow the room here, ends_ is empty and they live in
  // few_chars_, ending at few_ends_.
  String chars_;                // the names back to back
  Vec<std::uint32_t> ends_;     // where each name ends in chars_
  Vec<std::uint32_t> slots_;    // 0 is empty, k + 1 names index k
  std::uint32_t count_ = 0;
  std::uint8_t few_ends_[kLinear] = {};
  char few_chars_[kFewBytes];
};

}  // namespace varrow

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
