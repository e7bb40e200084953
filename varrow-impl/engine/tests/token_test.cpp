#include "token.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "std_bridge.hpp"

namespace varrow {
namespace {

// Each key's text enters the pool once, at the first ask, through the
// pool's own table and past it into the heap's, which grows: keys next to
// each other in memory (neighbouring slots), and far more than either
// table holds at first.
TEST(TextPool, AddOnceGivesEachKeyOneOffsetThroughGrowth) {
  for (const std::size_t keys : {1, 16, 17, 40, 300}) {
    TextPool pool;
    std::vector<char> key(keys);
    std::vector<std::string> text(keys);
    std::vector<std::uint32_t> at(keys);
    for (std::size_t i = 0; i < keys; ++i) {
      text[i] = "text " + std::to_string(i);
      at[i] = pool.add_once(&key[i], text[i]);
      pool.add("between");
    }
    for (int round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < keys; ++i) {
        EXPECT_EQ(pool.add_once(&key[i], "other"), at[i]) << keys << " " << i;
        EXPECT_EQ(str(pool.get(at[i], static_cast<std::uint32_t>(text[i].size()))), text[i]);
      }
  }
}

}  // namespace
}  // namespace varrow
