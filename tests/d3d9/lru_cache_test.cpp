// The bounded cache behind the GL shader, program and vertex array caches: full, it drops the
// entry used longest ago, a lookup counts as a use, and values go when they leave.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl/lru_cache.h"

namespace {

using Cache = quenvail::d3d9::gl::LruCache<std::string, std::shared_ptr<int>>;

TEST(LruCache, WhenFullDropsTheEntryUsedLongestAgoAndALookupCountsAsAUse) {
  Cache cache(2);
  cache.Insert("a", std::make_shared<int>(1));
  cache.Insert("b", std::make_shared<int>(2));
  ASSERT_NE(cache.Find("a"), nullptr);  // "b" is now the one used longest ago
  cache.Insert("c", std::make_shared<int>(3));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.Find("b"), nullptr);
  ASSERT_NE(cache.Find("a"), nullptr);
  EXPECT_EQ(**cache.Find("a"), 1);
  ASSERT_NE(cache.Find("c"), nullptr);
  EXPECT_EQ(**cache.Find("c"), 3);
}

TEST(LruCache, ValuesAreReleasedWhenDroppedErasedOrCleared) {
  Cache cache(1);
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  cache.Insert("a", first);
  cache.Insert("b", second);  // drops "a"
  EXPECT_EQ(first.use_count(), 1);
  cache.EraseIf([](const std::shared_ptr<int>& value) { return *value == 2; });
  EXPECT_EQ(second.use_count(), 1);
  EXPECT_EQ(cache.size(), 0u);
  cache.Insert("c", first);
  cache.Clear();
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(cache.Find("c"), nullptr);
}

TEST(LruCache, EraseIfKeepsTheOrderOfWhatStays) {
  Cache cache(3);
  for (int i = 0; i < 3; ++i) cache.Insert(std::to_string(i), std::make_shared<int>(i));
  cache.EraseIf([](const std::shared_ptr<int>& value) { return *value == 1; });
  cache.Insert("3", std::make_shared<int>(3));
  cache.Insert("4", std::make_shared<int>(4));  // full again: "0", used longest ago, goes
  EXPECT_EQ(cache.Find("0"), nullptr);
  EXPECT_NE(cache.Find("2"), nullptr);
  EXPECT_NE(cache.Find("3"), nullptr);
  EXPECT_NE(cache.Find("4"), nullptr);
}

}  // namespace
