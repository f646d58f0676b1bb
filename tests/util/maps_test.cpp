/*
 * Checks the map helpers: ExtractKeys gives one key for each entry of any map type, and ZipToMap
 * pairs two sequences by position or fails when their lengths differ.
 */
#include "util/maps.hpp"

#include <algorithm>
#include <unordered_map>

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

TEST(ExtractKeys, GivesOneKeyPerEntry) {
  const std::unordered_map<std::string, int> map{{"b", 2}, {"a", 1}, {"c", 3}};
  auto keys = ExtractKeys(map);
  // An unordered_map gives its keys in no fixed order, so they are sorted before comparing.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(ExtractKeys(std::map<std::string, double>{}).empty());
}

TEST(ZipToMap, PairsItemsByPositionAndLaterKeysWin) {
  auto zipped = ZipToMap(std::vector<std::string>{"a", "b", "a"}, std::vector<int>{1, 2, 3});
  ASSERT_TRUE(zipped);
  // The duplicate "a" keeps 3, the value at its later position.
  EXPECT_EQ(*zipped, (std::map<std::string, int>{{"a", 3}, {"b", 2}}));
  EXPECT_TRUE(ZipToMap(std::vector<std::string>{}, std::vector<int>{})->empty());

  auto uneven = ZipToMap(std::vector<std::string>{"a"}, std::vector<int>{});
  ASSERT_FALSE(uneven);
  EXPECT_EQ(uneven.error().message(), "cannot zip slices of different length");
}

}  // namespace
}  // namespace velquarin::util
