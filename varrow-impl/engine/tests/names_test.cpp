#include "names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varrow {
namespace {

TEST(NameSet, KeepsFirstIndexAndOrderThroughGrowth) {
  NameSet set;
  EXPECT_FALSE(set.contains("a"));
  EXPECT_EQ(set.find("a"), NameSet::npos);
  const int n = 5000;  // many times the first table size
  for (int i = 0; i < n; ++i) {
    const std::string name = "n" + std::to_string(i);
    EXPECT_TRUE(set.insert(name));
    EXPECT_FALSE(set.insert(name));                       // a second time
    EXPECT_EQ(set.add("n" + std::to_string(i / 2)), static_cast<std::uint32_t>(i / 2));  // an earlier one
  }
  ASSERT_EQ(set.size(), static_cast<std::size_t>(n));
  std::uint32_t k = 0;
  for (const std::string& name : set) EXPECT_EQ(name, "n" + std::to_string(k++));
  for (int i = 0; i < n; i += 97) EXPECT_EQ(set.find("n" + std::to_string(i)), static_cast<std::uint32_t>(i));
  EXPECT_FALSE(set.contains("n" + std::to_string(n)));
  EXPECT_FALSE(set.contains(""));
  EXPECT_TRUE(set.insert(""));  // the empty name is a name like any other
  EXPECT_TRUE(set.contains(""));
}

}  // namespace
}  // namespace varrow
