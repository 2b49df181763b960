// The id table under the message center: lookups by text after growth and after erasing from
// the middle of probe runs (a small table forces long runs and wrap-around).
#include "client/core/msg_id_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace game {
namespace {

TEST(MsgIdTableTest, KeepsEveryIdReachableThroughGrowthAndErasure) {
  MsgIdTable<std::vector<int>> table(4);
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i) { ids.push_back("id_" + std::to_string(i * 7919 % 1000)); }
  for (std::size_t i = 0; i < ids.size(); ++i) { table.FindOrAdd(ids[i]).push_back(static_cast<int>(i)); }
  ASSERT_EQ(table.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); i += 3) { table.Erase(ids[i]); }
  table.Erase("never_added");

  std::size_t present = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::vector<int>* list = table.Find(ids[i]);
    if (i % 3 == 0) {
      EXPECT_EQ(list, nullptr) << ids[i];
    } else {
      ASSERT_NE(list, nullptr) << ids[i];
      EXPECT_EQ(*list, (std::vector<int>{static_cast<int>(i)}));
      ++present;
    }
  }
  EXPECT_EQ(table.size(), present);
  // Lookups compare the whole text: prefixes and case differences are other ids.
  for (const char* other : {"id_", "ID_0", "id_00", ""}) { EXPECT_EQ(table.Find(other), nullptr) << other; }
}

// Repeated lookups are answered from a cache keyed by the text's address: new text at the
// same address, and an erased id, must still be looked up by what the text says.
TEST(MsgIdTableTest, TheCacheOfRecentLookupsNeverAnswersForOtherTextOrAnErasedId) {
  MsgIdTable<std::vector<int>> table(8);
  table.FindOrAdd("alpha").push_back(1);
  table.FindOrAdd("beta").push_back(2);
  char text[16] = "alpha";
  ASSERT_NE(table.Find(text), nullptr);
  EXPECT_EQ(*table.Find(text), std::vector<int>{1});
  std::strcpy(text, "beta");
  ASSERT_NE(table.Find(text), nullptr);
  EXPECT_EQ(*table.Find(text), std::vector<int>{2});
  table.Erase("beta");
  EXPECT_EQ(table.Find(text), nullptr);
  table.FindOrAdd("beta").push_back(3);
  ASSERT_NE(table.Find(text), nullptr);
  EXPECT_EQ(*table.Find(text), std::vector<int>{3});
}

}  // namespace
}  // namespace game
