#include "archive/access/bounded_store.h"

#include <gtest/gtest.h>

#include <string>

namespace zond {
namespace {

using Store = BoundedStore<std::pair<int, int>, std::string>;

std::shared_ptr<std::string> Text(const char* text) { return std::make_shared<std::string>(text); }

TEST(BoundedStore, TheLeastRecentlyUsedLeavePastTheBudget) {
  Store store(30);
  store.Put({1, 1}, Text("a"), 10);
  store.Put({1, 2}, Text("b"), 10);
  store.Put({1, 3}, Text("c"), 10);
  ASSERT_NE(store.Get({1, 1}), nullptr);  // now the most recently used
  store.Put({1, 4}, Text("d"), 10);
  EXPECT_EQ(store.Get({1, 2}), nullptr);
  EXPECT_EQ(*store.Get({1, 1}), "a");
  EXPECT_EQ(store.held(), 30u);
  // A value held by a caller lives on after it leaves the store.
  const std::shared_ptr<std::string> kept = store.Get({1, 3});
  store.Put({2, 0}, Text("big"), 30);
  EXPECT_EQ(store.Get({1, 3}), nullptr);
  EXPECT_EQ(*kept, "c");
  EXPECT_EQ(store.held(), 30u);
  // One value above the whole budget stays: the store is never emptied by the newest.
  store.Put({3, 0}, Text("huge"), 100);
  EXPECT_EQ(*store.Get({3, 0}), "huge");
}

TEST(BoundedStore, FloorTakeAndEraseRange) {
  Store store(1000);
  for (int place : {0, 4, 8}) store.Put({7, place}, Text(std::to_string(place).c_str()), 1);
  store.Put({8, 0}, Text("other"), 1);
  EXPECT_EQ(store.Floor({7, 0}, {7, 6})->first, (std::pair<int, int>{7, 4}));
  EXPECT_EQ(store.Floor({7, 0}, {7, 100})->first, (std::pair<int, int>{7, 8}));
  EXPECT_FALSE(store.Floor({9, 0}, {9, 5}));  // another entry's items are not below
  EXPECT_EQ(*store.Take({7, 4}), "4");
  EXPECT_EQ(store.Take({7, 4}), nullptr);
  EXPECT_EQ(store.Floor({7, 0}, {7, 6})->first, (std::pair<int, int>{7, 0}));
  store.EraseRange({7, 0}, {7, 1000});
  EXPECT_FALSE(store.Floor({7, 0}, {7, 1000}));
  EXPECT_EQ(*store.Get({8, 0}), "other");
  EXPECT_EQ(store.held(), 1u);
}

}  // namespace
}  // namespace zond
