#include "json/indexed_ordered_map.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace vellumark {
namespace {

// An object of `n` members whose keys are not in any sorted order ("k7", "k3", ...) and whose
// values name their position, as JSON text.
std::string scrambled_object(int n) {
  std::string text = "{";
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += ',';
    const int key = (i * 7919) % (n == 0 ? 1 : n);  // a permutation while n is not a multiple
    text += "\"k" + std::to_string(key) + "\":" + std::to_string(i);
  }
  return text + "}";
}

// Every member of `object` is found under its own key with its own value, in place.
void expect_every_key_found(const Json& object) {
  std::size_t position = 0;
  for (const auto& [key, value] : object.items()) {
    auto found = object.find(key);
    ASSERT_NE(found, object.end()) << key;
    EXPECT_EQ(*found, value) << key;
    EXPECT_EQ(std::distance(object.begin(), found), static_cast<std::ptrdiff_t>(position)) << key;
    ++position;
  }
  EXPECT_EQ(object.count("absent"), 0u);
  EXPECT_FALSE(object.contains("k-1"));
}

TEST(IndexedOrderedMap, ObjectsOfEverySizeKeepTheirOrderAndFindEveryKey) {
  // Around the size where the index starts, and well beyond it.
  for (int n : {0, 1, 15, 16, 17, 33, 1000, 100'001}) {
    SCOPED_TRACE(n);
    const std::string text = scrambled_object(n);
    Json object = Json::parse(text);
    ASSERT_EQ(object.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(dump_compact(object), text);
    expect_every_key_found(object);
  }
}

TEST(IndexedOrderedMap, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
  for (int n : {3, 40}) {
    SCOPED_TRACE(n);
    Json object = Json::parse(scrambled_object(n));
    std::string text = dump_compact(object);
    text.pop_back();
    text += R"(,"k1":"again","new":1,"k0":"last"})";
    Json repeated = Json::parse(text);
    EXPECT_EQ(repeated.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(repeated["k1"], "again");
    EXPECT_EQ(repeated["k0"], "last");
    EXPECT_EQ(std::distance(repeated.begin(), repeated.find("k0")), 0);
    EXPECT_EQ(std::prev(repeated.end()).key(), "new");
    expect_every_key_found(repeated);
  }
}

TEST(IndexedOrderedMap, ErasingKeepsTheRestInOrderAndFindable) {
  Json object = Json::parse(scrambled_object(40));
  const std::string second_key = std::next(object.begin()).key();
  EXPECT_EQ(object.erase(second_key), 1u);
  EXPECT_EQ(object.erase(second_key), 0u);
  EXPECT_FALSE(object.contains(second_key));
  expect_every_key_found(object);
  // Down below the indexed size and up again.
  while (object.size() > 5) object.erase(object.begin());
  expect_every_key_found(object);
  for (int i = 0; i < 30; ++i) object["extra" + std::to_string(i)] = i;
  expect_every_key_found(object);
  EXPECT_EQ(object["extra29"], 29);
  object.clear();
  EXPECT_TRUE(object.empty());
  object["after"] = true;
  expect_every_key_found(object);
}

TEST(IndexedOrderedMap, CopiesMovesAndSwapsKeepTheirIndex) {
  Json original = Json::parse(scrambled_object(50));
  Json copy = original;
  copy["only-in-copy"] = 1;
  expect_every_key_found(copy);
  EXPECT_FALSE(original.contains("only-in-copy"));
  Json moved = std::move(copy);
  expect_every_key_found(moved);
  Json small = {{"b", 1}, {"a", 2}};
  small.swap(moved);
  expect_every_key_found(small);
  expect_every_key_found(moved);
  EXPECT_EQ(dump_compact(moved), R"({"b":1,"a":2})");
  EXPECT_TRUE(small.contains("only-in-copy"));
  EXPECT_EQ(original, Json::parse(scrambled_object(50)));
}

}  // namespace
}  // namespace vellumark
