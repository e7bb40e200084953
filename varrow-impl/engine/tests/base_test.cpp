#include "base.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace varrow {
namespace {

std::string str(Str s) { return std::string(s.data(), s.size()); }

// Counts the live objects of a type that is not trivially copyable, so that
// every construction the containers make is matched by one destruction.
struct Counted {
  static inline int live = 0;
  int v = 0;
  String text;  // owns memory, so a missed destruction also leaks
  explicit Counted(int x = 0) : v(x), text(decimal(static_cast<std::uint64_t>(x))) { ++live; }
  Counted(const Counted& o) : v(o.v), text(o.text) { ++live; }
  Counted(Counted&& o) noexcept : v(o.v), text(move(o.text)) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --live; }
};
static_assert(!std::is_trivially_copyable_v<Counted>);

template <class V>
std::vector<int> values(const V& v) {
  std::vector<int> out;
  for (const auto& x : v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, Counted>) {
      out.push_back(x.v);
      EXPECT_EQ(str(x.text), std::to_string(x.v));  // the moves kept the text with its number
    } else {
      out.push_back(x);
    }
  }
  return out;
}

// Pushing an element of the array into itself, at every size on the way
// through several growths: the element is read before the storage moves.
template <class T, class Make>
void self_push(Make make) {
  Vec<T> v;
  std::vector<int> want;
  v.push_back(make(7));
  want.push_back(7);
  for (int i = 0; i < 100; ++i) {
    const bool full = v.size() == v.capacity();
    v.push_back(v[v.size() / 2]);
    want.push_back(want[want.size() / 2]);
    if (full) {
      EXPECT_EQ(values(v), want) << "after growing at " << i;
    }
    v.push_back(make(i));
    want.push_back(i);
  }
  EXPECT_EQ(values(v), want);
  // A run of the array appended to itself while it must grow.
  v.append(v.begin(), v.end());
  const std::vector<int> before = want;
  want.insert(want.end(), before.begin(), before.end());
  EXPECT_EQ(values(v), want);
  v.insert(0, v.back());
  const int last = want.back();
  want.insert(want.begin(), last);
  v.insert(v.size() / 2, v[1]);
  const int second = want[1];
  want.insert(want.begin() + static_cast<std::ptrdiff_t>(want.size() / 2), second);
  EXPECT_EQ(values(v), want);
}

TEST(Vec, PushingItsOwnElementsWhileGrowing) {
  self_push<int>([](int i) { return i; });
  self_push<Counted>([](int i) { return Counted(i); });
  EXPECT_EQ(Counted::live, 0);
}

TEST(Vec, EveryElementIsDestroyedOnce) {
  {
    Vec<Counted> v;
    for (int i = 0; i < 1000; ++i) v.push_back(Counted(i));  // through many growths
    EXPECT_EQ(Counted::live, 1000);
    Vec<Counted> copy = v;
    EXPECT_EQ(Counted::live, 2000);
    Vec<Counted> moved = move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT: moved-from is empty by contract
    EXPECT_EQ(Counted::live, 2000);
    moved.resize(10);
    moved.pop_back();
    EXPECT_EQ(Counted::live, 1009);
    moved.resize(20, Counted(5));
    EXPECT_EQ(Counted::live, 1020);
    moved.erase_prefix(2);
    moved.reserve(100);
    moved.shrink_to_fit();
    EXPECT_EQ(moved.capacity(), 18u);
    EXPECT_EQ(moved[0].v, 2);
    moved.resize(20, Counted(5));
    EXPECT_EQ(Counted::live, 1020);
    v = moved;  // the old elements go, the copies come
    EXPECT_EQ(Counted::live, 40);
    v.emplace_back().v = 3;
    v.swap(moved);
    EXPECT_EQ(moved.size(), 21u);
    moved.clear();
    EXPECT_EQ(Counted::live, 20);
    moved = Vec<Counted>{Counted(1), Counted(2)};
    EXPECT_EQ(values(moved), (std::vector<int>{1, 2}));
  }
  EXPECT_EQ(Counted::live, 0);
  {
    Optional<Counted> o(Counted(4));
    Optional<Counted> p = o;
    o.reset();
    o = p;
    p = Optional<Counted>();
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(o->v, 4);
    Expected<Counted, Ok> e(Counted(1));
    Expected<Counted, Ok> f = e;
    e = Expected<Counted, Ok>(move(*f));
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Vec, InsertKeepsOrder) {
  Vec<int> a;
  std::vector<int> want;
  Vec<Counted> b;
  for (int i = 0; i < 50; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * 7) % (a.size() + 1);
    a.insert(at, i);
    b.insert(at, Counted(i));
    want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  EXPECT_EQ(values(a), want);
  EXPECT_EQ(values(b), want);
}

TEST(Vec, OverAlignedElementsStayAligned) {
  struct alignas(64) Wide {
    char bytes[64];
  };
  struct alignas(32) WideOwner {
    String s;
  };
  static_assert(alignof(Wide) > base::kMallocAlign && alignof(WideOwner) > base::kMallocAlign);
  Vec<Wide> v;
  Vec<WideOwner> w;
  for (int i = 0; i < 100; ++i) {
    Wide x{};
    x.bytes[0] = static_cast<char>(i);
    v.push_back(x);
    w.emplace_back().s = decimal(static_cast<std::uint64_t>(i));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w.data()) % 32, 0u);
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(v[static_cast<std::size_t>(i)].bytes[0], static_cast<char>(i));
    EXPECT_EQ(str(w[static_cast<std::size_t>(i)].s), std::to_string(i));
  }
}

// Room borrowed from an arena: the array never frees it (the sanitizers
// report a free of room malloc did not give), grows past it onto the heap
// with its elements whole, keeps it when moved and makes its own when copied.
template <class T, class Make>
void borrowed_room(Make make) {
  Arena arena;
  Vec<T> v;
  v.reserve_in(&arena, 3);
  ASSERT_EQ(v.capacity(), 3u);
  for (int i = 0; i < 3; ++i) v.push_back(make(i));
  const T* const room = v.data();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(T), 0u);
  v.shrink_to_fit();  // full: nothing to give back
  Vec<T> moved = move(v);
  EXPECT_EQ(moved.data(), room);
  Vec<T> copy = moved;
  EXPECT_NE(copy.data(), room);
  moved.push_back(make(3));  // past the room
  // Borrowed room stays behind; the heap's may grow where it is.
  if (reinterpret_cast<std::uintptr_t>(room) % 16 == 8) {
    EXPECT_NE(moved.data(), room);
  }
  EXPECT_EQ(values(moved), (std::vector<int>{0, 1, 2, 3}));
  moved.reserve_in(&arena, 40);  // it has room already: the heap's
  moved.append(copy.begin(), copy.end());
  EXPECT_EQ(values(moved), (std::vector<int>{0, 1, 2, 3, 0, 1, 2}));
  copy = move(moved);  // frees the copy's heap room
  EXPECT_EQ(copy.capacity(), 40u);
  Vec<T> grown;
  grown.reserve_in(&arena, 1);
  for (int i = 0; i < 100; ++i) grown.push_back(make(i));  // its room and then the heap's
  ASSERT_EQ(grown.size(), 100u);
  EXPECT_EQ(values(grown).back(), 99);
  grown.reserve_in(&arena, 0);
  Vec<T> none;
  none.reserve_in(nullptr, 2);  // no arena: the heap's
  none.push_back(make(5));
  EXPECT_EQ(values(none), std::vector<int>{5});
}

struct Plain {
  int v;
  Plain(int x) : v(x) {}         // NOLINT: implicit, for values()
  operator int() const { return v; }  // NOLINT
};
struct alignas(64) Wide {
  int v;
  Wide(int x) : v(x) {}               // NOLINT
  operator int() const { return v; }  // NOLINT
};
struct alignas(16) Sixteen {
  int v;
  Sixteen(int x) : v(x) {}            // NOLINT
  operator int() const { return v; }  // NOLINT
};

TEST(Vec, RoomBorrowedFromAnArena) {
  borrowed_room<Plain>([](int i) { return Plain(i); });  // moves as bytes
  borrowed_room<Wide>([](int i) { return Wide(i); });    // aligned beyond malloc's
  // Moves as bytes but is aligned past what borrowed room gives: the heap's.
  borrowed_room<Sixteen>([](int i) { return Sixteen(i); });
  borrowed_room<Counted>([](int i) { return Counted(i); });
  EXPECT_EQ(Counted::live, 0);
}

// Records of every size and alignment, across several blocks and past the
// largest, each aligned and apart from the others.
TEST(Arena, RecordsAreAlignedAndApart) {
  Arena arena;
  std::vector<std::pair<unsigned char*, std::size_t>> taken;
  for (std::size_t i = 0; i < 400; ++i) {
    const std::size_t align = std::size_t{1} << (i % 7), bytes = i % 50 == 49 ? 100000 : i * 13 % 300;
    // Every third record is an array's room, which starts 8 past a 16-byte
    // boundary wherever the free room is.
    const bool array = i % 3 == 2;
    auto* p = static_cast<unsigned char*>(array ? arena.allocate_past(bytes) : arena.allocate(bytes, align));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (array ? 16 : align), array ? 8u : 0u) << i;
    std::memset(p, static_cast<int>(i), bytes);
    taken.emplace_back(p, bytes);
  }
  Arena moved = move(arena);  // the room stays where it is
  moved.allocate(8, 8);
  for (std::size_t i = 0; i < taken.size(); ++i)
    for (std::size_t k = 0; k < taken[i].second; ++k) ASSERT_EQ(taken[i].first[k], static_cast<unsigned char>(i)) << i;
}

TEST(Str, EmptyViewsAndEdges) {
  const Str none;
  const Str empty_literal = "";
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, empty_literal);  // a null and a non-null empty view are equal
  EXPECT_FALSE(none < empty_literal);
  EXPECT_EQ(none.find('x'), Str::npos);
  EXPECT_EQ(none.substr(3), Str());
  EXPECT_TRUE(none.starts_with(""));

  const Str s = "abc";
  EXPECT_EQ(s.substr(1), "bc");
  EXPECT_EQ(s.substr(1, 99), "bc");
  EXPECT_EQ(s.substr(9), "");
  EXPECT_EQ(s.find('c', 2), 2u);
  EXPECT_EQ(s.find('a', 1), Str::npos);
  EXPECT_EQ(s.find('a', 9), Str::npos);
  EXPECT_EQ(Str("a\0b", 3).find('b'), 2u);  // embedded NUL bytes are bytes
  EXPECT_NE(Str("a\0b", 3), Str("a\0c", 3));

  // Ordering is bytewise and unsigned: a prefix first, bytes >= 0x80 last.
  constexpr Str kSorted[] = {"", "a", "ab", "b", "z", "\xC3\xA9"};
  for (std::size_t i = 1; i < countof(kSorted); ++i) {
    EXPECT_TRUE(kSorted[i - 1] < kSorted[i]) << i;
    EXPECT_FALSE(kSorted[i] < kSorted[i - 1]) << i;
  }
  static_assert(Str("ab") == Str("ab") && Str("ab") < Str("b") && Str("abc").substr(1, 1) == "b");
}

TEST(String, AppendsItsOwnBytesWhileGrowing) {
  String s = "ab";
  std::string want = "ab";
  for (int i = 0; i < 12; ++i) {
    s.append(s.view().substr(1));  // the view points into the buffer that moves
    want += want.substr(1);
    s += s.view();
    want += want;
  }
  EXPECT_EQ(str(s), want);

  String empty;
  empty.append(Str());
  empty += "";
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.view(), "");
  String copy = empty;
  EXPECT_EQ(copy.data(), nullptr);  // an empty string holds no memory
  String moved = move(s);
  EXPECT_TRUE(s.empty());  // NOLINT: moved-from is empty by contract
  EXPECT_EQ(moved.size(), want.size());
  EXPECT_EQ(str(String(3, 'x') + "yz"), "xxxyz");
  EXPECT_EQ(str(cat({"a", Str(), "bc", moved.view().substr(0, 2)})), "abcab");
}

TEST(String, Decimal) {
  struct Case {
    std::uint64_t v;
    const char* want;
  };
  constexpr Case kCases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {4294967296u, "4294967296"},
                             {UINT64_MAX, "18446744073709551615"}};
  for (const Case& c : kCases) EXPECT_EQ(str(decimal(c.v)), c.want);
  String s = "n";
  append_decimal(s, 42);
  EXPECT_EQ(str(s), "n42");
}

TEST(NameSet, KeepsFirstIndexAndOrderThroughGrowth) {
  NameSet set;
  EXPECT_FALSE(set.contains("a"));
  EXPECT_EQ(set.find("a"), NameSet::npos);
  const int n = 5000;  // many times the first table size
  for (int i = 0; i < n; ++i) {
    const std::string name = "n" + std::to_string(i);
    EXPECT_TRUE(set.insert(name));
    EXPECT_FALSE(set.insert(name));  // a second time
    EXPECT_EQ(set.add("n" + std::to_string(i / 2)), static_cast<std::uint32_t>(i / 2));  // an earlier one
  }
  ASSERT_EQ(set.size(), static_cast<std::size_t>(n));
  std::uint32_t k = 0;
  for (Str name : set) EXPECT_EQ(str(name), "n" + std::to_string(k++));
  for (int i = 0; i < n; i += 97) EXPECT_EQ(set.find("n" + std::to_string(i)), static_cast<std::uint32_t>(i));
  EXPECT_FALSE(set.contains("n" + std::to_string(n)));
  EXPECT_FALSE(set.contains(""));
  EXPECT_TRUE(set.insert(""));  // the empty name is a name like any other
  EXPECT_TRUE(set.contains(""));
  EXPECT_EQ(set.add(set[3]), 3u);  // a name read from the set itself
}

// The first names live in room of the set's own until their count or their
// bytes outgrow it; each keeps its index when they move to the buffer, and
// a copied or moved set keeps them all.
TEST(NameSet, OutgrowsItsOwnRoomByCountOrBytes) {
  const std::vector<std::vector<std::string>> kShapes = {
      {"a", "bb", "ccc"},
      {std::string(48, 'x'), "y"},        // the room filled by one name
      {std::string(47, 'x'), "yy", "z"},  // a byte too many for the second
      {std::string(60, 'x'), "y"},        // a first name larger than the room
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
  };
  for (const auto& names : kShapes) {
    NameSet set;
    for (const std::string& n : names) EXPECT_TRUE(set.insert(n));
    const NameSet copy = set;
    const NameSet moved = std::move(set);
    for (const NameSet* s : {&copy, &moved}) {
      ASSERT_EQ(s->size(), names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(str((*s)[i]), names[i]);
        EXPECT_EQ(s->find(names[i]), i);
      }
      EXPECT_FALSE(s->contains("w"));
    }
  }
}

TEST(Checks, AFailedCheckThrowsWithItsPlace) {
  const int line = __LINE__ + 2;
  try {
    VARROW_CHECK(1 + 1 == 3);
    FAIL() << "no fault";
  } catch (const InternalFault& f) {
    EXPECT_EQ(str(f.what), "base_test.cpp:" + std::to_string(line) + ": check failed: 1 + 1 == 3");
  }
}

}  // namespace
}  // namespace varrow
