// The recycling scroll list: a handful of items for many rows, the window after scrolling,
// placement with several items per line in both arrangements, the end-of-list callback, the
// kept scroll position, insertion and removal, and missing references.
#include "client/ui/qv_ui_warp_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/ui/scroll_pane.h"
#include "tests/support/log_capture.h"

namespace game {
namespace {

using eng::ui::ScrollType;
using eng::ui::UIComponent;

struct ListRig {
  explicit ListRig(Arrangement arrangement = Arrangement::Vertical, float view_w = 300, float view_h = 450) {
    list.arrangement = arrangement;
    list.cellWidth = 100;
    list.cellHeight = 100;
    list.scrollRect = std::make_shared<UIComponent>();
    list.scrollRect->SetName("b_lst_rig");
    list.scrollRect->SetSize(view_w, view_h);
    list.scrollRect->EnableScrolling(arrangement == Arrangement::Vertical ? ScrollType::Vertical
                                                                          : ScrollType::Horizontal);
    list.content = std::make_shared<UIComponent>();
    list.content->SetSize(view_w, view_h);
    list.scrollRect->AddChild(list.content);
    list.goItemPrefab = [this] {
      ++made;
      auto item = std::make_shared<UIComponent>();
      item->SetSize(100, 100);
      return item;
    };
  }
  QvUIWarpContent::InitFun Filler() {
    return [this](eng::ui::UIObject* item, int index) {
      fills.push_back(index);
      shown[item] = index;
    };
  }
  // Data indices of the items in use, sorted.
  std::vector<int> Rows() const {
    std::vector<int> rows;
    for (const QvUIWarpContentItem* item : list.listItem()) { rows.push_back(item->Index()); }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  eng::ui::ScrollPane& pane() { return *list.scrollRect->scrollPane(); }

  QvUIWarpContent list;
  int made = 0;
  std::vector<int> fills;
  std::map<eng::ui::UIObject*, int> shown;
};

TEST(QvUIWarpContentTest, AHandfulOfItemsShowAHundredRowsAndFollowTheScroll) {
  ListRig rig;
  rig.list.Init(100, rig.Filler(), nullptr, true);
  EXPECT_EQ(rig.list.content->height(), 100.0F * 100);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rig.made, 5);
  // Items sit at their rows (y-down: row r at paddingTop + r * pitch).
  for (const QvUIWarpContentItem* item : rig.list.listItem()) {
    EXPECT_EQ(item->gameObject()->y(), 100.0F * item->Index());
    EXPECT_EQ(rig.shown[item->gameObject()], item->Index());
  }

  rig.pane().SetPosY(300);  // three lines down
  EXPECT_EQ(rig.Rows(), (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(rig.made, 5);  // reused, never more
  EXPECT_EQ(rig.list.itemCount(), 5u);
  EXPECT_EQ(rig.list.curScrollPerLineIndex(), 3);

  // Within a line nothing changes; across a boundary the line that left is refilled once.
  rig.fills.clear();
  rig.pane().SetPosY(350);
  EXPECT_TRUE(rig.fills.empty());
  rig.pane().SetPosY(420);
  EXPECT_EQ(rig.fills, (std::vector<int>{8}));
  EXPECT_EQ(rig.Rows(), (std::vector<int>{4, 5, 6, 7, 8}));

  // A jump far down refills the whole window with the same five objects.
  rig.pane().SetPosY(9000);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{90, 91, 92, 93, 94}));
  EXPECT_EQ(rig.made, 5);
}

TEST(QvUIWarpContentTest, SeveralItemsPerLineInBothArrangements) {
  ListRig vertical;
  vertical.list.maxPerLine = 3;
  vertical.list.paddingTop = 10;
  vertical.list.cellWidthSpace = 5;
  vertical.list.cellHeightSpace = 20;
  vertical.list.Init(10, vertical.Filler(), nullptr, true);
  const eng::ui::Vec2 p7 = vertical.list.getLocalPositionByIndex(7);
  EXPECT_EQ(p7.x, 1 * 105.0F);
  EXPECT_EQ(p7.y, 10 + 2 * 120.0F);
  EXPECT_EQ(vertical.list.content->height(), 100.0F * 4 + 20.0F * 3);            // 10 rows make 4 lines
  EXPECT_EQ(vertical.Rows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));  // all 4 lines fit the window

  ListRig horizontal(Arrangement::Horizontal, 450, 300);
  horizontal.list.maxPerLine = 3;
  horizontal.list.Init(30, horizontal.Filler(), nullptr, true);
  const eng::ui::Vec2 h7 = horizontal.list.getLocalPositionByIndex(7);
  EXPECT_EQ(h7.x, 2 * 100.0F);  // line 2 (a column) ...
  EXPECT_EQ(h7.y, 1 * 100.0F);  // ... second in it
  EXPECT_EQ(horizontal.list.content->width(), 100.0F * 10);
  EXPECT_EQ(horizontal.Rows().size(), 15u);
  horizontal.pane().SetPosX(200);
  EXPECT_EQ(horizontal.Rows().front(), 6);
  EXPECT_EQ(horizontal.Rows().back(), 20);
}

TEST(QvUIWarpContentTest, ReachingTheEndCallsBackWithTheLastLineOfTheWindow) {
  ListRig rig;
  std::vector<int> calls;
  rig.list.Init(
      20, rig.Filler(), [&](int line) { calls.push_back(line); }, true);
  rig.pane().SetPosY(1000);  // line 10: 10 + 5 < 20
  EXPECT_TRUE(calls.empty());
  rig.pane().SetPosY(rig.pane().scrollMaxY());  // 2000 - 450: line 15
  EXPECT_EQ(rig.list.curScrollPerLineIndex(), 15);
  EXPECT_EQ(calls, (std::vector<int>{19}));
}

TEST(QvUIWarpContentTest, InitKeepsTheScrollPositionUnlessAskedToGoBackToTheStart) {
  ListRig rig;
  rig.list.Init(100, rig.Filler(), nullptr, true);
  rig.pane().SetPosY(550);
  rig.list.Init(101, rig.Filler(), nullptr, false);
  EXPECT_EQ(rig.pane().posY(), 550.0F);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(rig.made, 5);  // every item was parked and taken again
  EXPECT_TRUE(rig.list.isNeedInit(100));
  EXPECT_FALSE(rig.list.isNeedInit(101));
  rig.list.Init(101, rig.Filler(), nullptr, true);
  EXPECT_EQ(rig.pane().posY(), 0.0F);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{0, 1, 2, 3, 4}));
  // A shorter list pulls the position back inside it.
  rig.pane().SetPosY(9000);
  rig.list.Init(8, rig.Filler(), nullptr, false);
  EXPECT_EQ(rig.pane().posY(), 800.0F - 450.0F);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(QvUIWarpContentTest, InsertedAndRemovedRowsMoveTheItemsInUse) {
  ListRig rig;
  rig.list.Init(3, rig.Filler(), nullptr, true);  // every row shown
  rig.list.AddItem(1);
  EXPECT_EQ(rig.list.dataCount(), 4);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{0, 1, 2, 3}));
  rig.fills.clear();
  rig.list.DelItem(0);  // all rows shown: the item goes for good
  EXPECT_EQ(rig.list.dataCount(), 3);
  EXPECT_EQ(rig.Rows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rig.list.content->numChildren(), 3);

  // With more rows than items, a removed row's item is parked and reused.
  ListRig many;
  many.list.Init(50, many.Filler(), nullptr, true);
  many.list.DelItem(2);
  EXPECT_EQ(many.list.dataCount(), 49);
  EXPECT_EQ(many.Rows(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(many.made, 5);
  // Out of range: ignored.
  many.list.DelItem(49);
  many.list.AddItem(-1);
  many.list.AddItem(51);
  EXPECT_EQ(many.list.dataCount(), 49);
  many.fills.clear();
  many.list.RefreshItem(3);
  EXPECT_EQ(many.fills, (std::vector<int>{3}));
  many.list.RefreshItem(40);  // not shown
  EXPECT_EQ(many.fills, (std::vector<int>{3}));
}

TEST(QvUIWarpContentTest, MissingReferencesAreLoggedAndLeaveNoScrollHandler) {
  eng::test::LogCapture log;
  ListRig rig;
  rig.list.goItemPrefab = nullptr;
  rig.list.Init(10, rig.Filler(), nullptr, true);
  EXPECT_EQ(log.Errors("QvUIWarpContent b_lst_rig: missing goItemPrefab"), 1);
  EXPECT_EQ(rig.list.listItem().size(), 0u);
  rig.pane().SetPosY(100);  // nothing listens
  EXPECT_EQ(rig.list.curScrollPerLineIndex(), -1);

  QvUIWarpContent bare;
  bare.Init(10, nullptr, nullptr, true);
  EXPECT_EQ(log.Errors("missing scrollRect content goItemPrefab"), 1);
}

}  // namespace
}  // namespace game
