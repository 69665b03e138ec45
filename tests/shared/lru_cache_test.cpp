// The bounded cache behind the GL shader, program and vertex array caches and the Cg compile
// cache: full, it drops the entry used longest ago, a lookup counts as a use, values go when
// they leave, and a key held more than once gives the entry the caller accepts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quenvail/lru_cache.h"

namespace {

using Cache = quenvail::LruCache<std::string, std::shared_ptr<int>>;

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

// Every key hashes alike, and "a" is held twice: a lookup finds only its own key's entries,
// takes the one the predicate accepts, and counts as a use of that one alone.
TEST(LruCache, AKeyHeldTwiceGivesTheAcceptedEntryAndCollisionsNeverMix) {
  using Colliding = quenvail::LruCache<std::string, int, std::size_t (*)(const std::string&)>;
  Colliding cache(3, [](const std::string&) { return std::size_t{7}; });
  cache.Insert("a", 1);
  cache.Insert("b", 2);
  cache.Insert("a", 3);
  const auto is = [](int wanted) { return [wanted](int value) { return value == wanted; }; };
  ASSERT_NE(cache.Find("a", is(1)), nullptr);
  EXPECT_EQ(*cache.Find("a", is(1)), 1);
  EXPECT_EQ(cache.Find("a", is(2)), nullptr) << "2 is held under another key";
  EXPECT_EQ(*cache.Find("b"), 2);
  cache.Insert("c", 4);  // full: the "a" holding 3, used longest ago, goes
  EXPECT_EQ(cache.Find("a", is(3)), nullptr);
  EXPECT_NE(cache.Find("a", is(1)), nullptr);
  EXPECT_EQ(cache.size(), 3u);
}

// The compile cache's share per file name: a count of keys, and the least recently used of
// them dropped, whatever the order they were added in.
TEST(LruCache, EraseOldestKeyDropsTheLeastRecentlyUsedOfThePickedKeys) {
  Cache cache(4);
  for (const char* key : {"x1", "y1", "x2", "x3"}) cache.Insert(key, std::make_shared<int>(0));
  ASSERT_NE(cache.Find("x1"), nullptr);  // "x2" is now the x used longest ago
  const auto isX = [](const std::string& key) { return key[0] == 'x'; };
  EXPECT_EQ(cache.CountKeys(isX), 3u);
  cache.EraseOldestKey(isX);
  EXPECT_EQ(cache.CountKeys(isX), 2u);
  EXPECT_EQ(cache.Find("x2"), nullptr);
  EXPECT_NE(cache.Find("x1"), nullptr);
  EXPECT_NE(cache.Find("x3"), nullptr);
  EXPECT_NE(cache.Find("y1"), nullptr);
  cache.EraseOldestKey([](const std::string& key) { return key[0] == 'z'; });
  EXPECT_EQ(cache.size(), 3u) << "no key picked: nothing goes";
}

}  // namespace
