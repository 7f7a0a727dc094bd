/*
 * Runs random inserts and erases through the skip list and a std::map side by side, comparing
 * return values and lengths at each step. At the end both are walked together to compare order and
 * content. A second test covers height, mass erasure and reuse after clear().
 */
#include "qorm/box/indexable_skip_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace qorm {
namespace {

struct IntCompare {
  // Comparing avoids the signed overflow that a - b could cause.
  int operator()(int a, int b) const { return a < b ? -1 : (a > b ? 1 : 0); }
};

using IntSkipList = IndexableSkipList<int, int, IntCompare>;

TEST(IndexableSkipList, AgreesWithAnOrderedMapAndKeepsSpansExact) {
  std::mt19937 random(7);
  IntSkipList list;
  std::map<int, int> model;
  for (int step = 0; step < 20000; ++step) {
    // With 600 keys over 20,000 steps, many inserts replace and many erases hit.
    int key = static_cast<int>(random() % 600);
    int value = static_cast<int>(random());
    if (random() % 3 == 0) {
      auto removed = list.erase(key);
      auto it = model.find(key);
      ASSERT_EQ(removed.has_value(), it != model.end());
      if (removed) {
        EXPECT_EQ(*removed, it->second);
        model.erase(it);
      }
    } else {
      auto replaced = list.insert(key, value);
      auto it = model.find(key);
      ASSERT_EQ(replaced.has_value(), it != model.end());
      if (replaced) {
        EXPECT_EQ(*replaced, it->second);
      }
      model[key] = value;
    }
    ASSERT_EQ(list.length(), model.size());
    // Runs at steps 0, 997 and so on to 19,940, 21 times in all.
    if (step % 997 == 0) {
      ASSERT_TRUE(list.verify()) << "step " << step;
    }
  }
  ASSERT_TRUE(list.verify());
  auto it = model.begin();
  for (const auto& node : list) {
    ASSERT_NE(it, model.end());
    EXPECT_EQ(node.key(), it->first);
    EXPECT_EQ(node.value(), it->second);
    ++it;
  }
  EXPECT_EQ(it, model.end());
  for (int key = 0; key < 600; ++key) {
    auto* found = list.find(key);
    EXPECT_EQ(found != nullptr, model.count(key) == 1);
  }
}

TEST(IndexableSkipList, HeightStaysWithinTwelveLevelsAndClearResets) {
  IntSkipList list;
  for (int i = 0; i < 100000; ++i) list.insert(i, i);
  EXPECT_LE(list.height(), IntSkipList::maxLevels);
  EXPECT_GT(list.height(), 6);  // a level per four nodes: about 9 for 100,000
  EXPECT_TRUE(list.verify());
  for (int i = 0; i < 100000; i += 2) list.erase(i);
  EXPECT_TRUE(list.verify());
  list.clear();
  EXPECT_EQ(list.length(), 0u);
  EXPECT_EQ(list.height(), 1);
  EXPECT_EQ(list.begin(), list.end());
  // An insert after clear() shows that the emptied list is still usable.
  list.insert(3, 3);
  EXPECT_TRUE(list.verify());
}

}  // namespace
}  // namespace qorm
