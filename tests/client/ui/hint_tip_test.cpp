// Hints cycling through their three slots, going back to the pool after their transition or
// on Clear (once only), tip panels outside the popup stack, and hold tips placed on the side
// that keeps them on screen.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/abs_popup.h"
#include "client/ui/global_helper.h"
#include "client/ui/hint_manager.h"
#include "client/ui/hold_tip_manager.h"
#include "client/ui/tips_manager.h"
#include "client/ui/view_manager.h"
#include "engine/ui/ui_graph.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::HintManager;
using game::HoldTipManager;
using game::TipsManager;
using game::ViewManager;

// Supplies the common test package and an initialised HintManager. The tests then drive the
// managers directly and use Step to let the time of a show pass.
class HintTest : public UiClientTest {
 protected:
  HintTest() {
    LoadTestCommon();
    HintManager::Inst()->Init(ViewManager::Inst()->HoldTipContainer());
  }
  eng::ui::UIComponent& broadcast() { return *ViewManager::Inst()->gameView->layerBroadcast; }
};

TEST_F(HintTest, SuccessiveHintsCycleThroughThreeSlotsBelowTheCentre) {
  auto* hm = HintManager::Inst();
  // The subtraction puts a 50-high hint in the middle: with a root 1136 high this is (1136 - 50) /
  // 2 = 543.
  const float centred_y = (root().height() - 50.0F) / 2.0F;  // ComHint is 50 high
  // Relative to the centred place the offsets are -50, 0, -100 and then -50 again, so with 543 the
  // hints sit at 493, 543, 443 and 493. The fourth value shows the cycle starting over.
  const float expected[] = {centred_y + 50 - 100, centred_y + 100 - 100, centred_y - 100,
                            centred_y + 50 - 100};
  // No Step runs between the hints, so none of them finishes and all four are still in the list at
  // the end, the newest at the back.
  for (int i = 0; i < 4; ++i) {
    game::GlobalHelper::Hint("hint " + std::to_string(i));
    game::HintCom* hint = hm->hintListShowing.back();
    EXPECT_FLOAT_EQ(hint->View()->y(), expected[i]) << "hint " << i;
    EXPECT_EQ(hint->Text(), "hint " + std::to_string(i));
    EXPECT_EQ(hint->View()->parent(), &broadcast());
    EXPECT_FALSE(hint->View()->touchable());
  }
  EXPECT_EQ(hm->hintListShowing.size(), 4U);
}

TEST_F(HintTest, AFinishedHintGoesBackToThePoolAndIsReused) {
  auto* hm = HintManager::Inst();
  hm->Hint("one");
  game::HintCom* first = hm->hintListShowing.front();
  Step(30);  // the 0.5 s transition ends
  EXPECT_TRUE(hm->hintListShowing.empty());
  EXPECT_EQ(first->View()->parent(), nullptr);
  EXPECT_EQ(hm->hintPool.countInactive(), 1);
  hm->Hint("two");
  EXPECT_EQ(hm->hintListShowing.front(), first);
  // countAll is still 1, so the second hint was served by the returned object and no new one was
  // made.
  EXPECT_EQ(hm->hintPool.countAll, 1);
}

TEST_F(HintTest, AHintClearedMidShowIsNotGivenBackAgainWhenItsShowEnds) {
  auto* hm = HintManager::Inst();
  hm->Hint("a");
  hm->Hint("b");
  // Stops in the middle of the show, so both hints are still on screen with their transitions
  // running when Clear takes them away.
  Step(10);
  hm->Clear();
  EXPECT_TRUE(hm->hintListShowing.empty());
  EXPECT_EQ(broadcast().numChildren(), 0);
  EXPECT_EQ(hm->hintPool.countInactive(), 2);
  hm->Hint("c");  // reuses one of them while the old show would still be running
  // The old shows would end 30 steps after their start, at which point "c" has run for only 20. If
  // the end of an old show still acted on the reused object, "c" would vanish here and be given
  // back too early.
  Step(20);       // past the old shows' end: "c" still shows
  EXPECT_EQ(hm->hintListShowing.size(), 1U);
  // Two objects were in the pool and "c" holds one of them, so exactly one may be left.
  EXPECT_EQ(hm->hintPool.countInactive(), 1);
  Step(20);
  EXPECT_TRUE(hm->hintListShowing.empty());
  EXPECT_EQ(hm->hintPool.countInactive(), 2);
  EXPECT_FALSE(LogContains("Recover refused"));
}

TEST_F(HintTest, WithoutTheCommonPackageAPlainHintStillShows) {
  // The fixture has already loaded the package, so it is removed again here to reach the fallback.
  eng::ui::UIPackage::RemoveAllPackages();
  HintManager::Inst()->Hint("plain");
  game::HintCom* hint = HintManager::Inst()->hintListShowing.back();
  EXPECT_EQ(hint->Text(), "plain");
  EXPECT_TRUE(LogContains("item ComHint of package Common is not loaded"));
  Step(120);
  EXPECT_TRUE(HintManager::Inst()->hintListShowing.empty());
}

// [SECTION] tips

class TipPanel : public game::AbsPopup {
 public:
  void InitAll() override {
    // A bare component serves as the view, so the panel needs no package item. It is assigned
    // before the base InitAll runs, so that the base finds it in place.
    display = std::make_shared<eng::ui::UIComponent>();
    AbsPopup::InitAll();
  }
  // any_cast throws when the parameter is not exactly an int, so Show must be given an int for
  // this panel.
  void OnPopup(const std::any& param) override { shown.push_back(std::any_cast<int>(param)); }
  void OnPopdown() override { ++popdowns; }
  std::vector<int> shown;
  int popdowns = 0;
};

TEST_F(HintTest, TipsShowInTheBroadcastLayerWithoutTheStack) {
  auto* tips = TipsManager::Inst();
  tips->Init(ViewManager::Inst()->HoldTipContainer());
  // Hiding a panel that was never shown must not create one, which is why dict is expected to stay
  // empty.
  tips->Hide<TipPanel>();  // never shown: nothing
  EXPECT_TRUE(tips->dict.empty());
  tips->Show<TipPanel>(7);
  auto* tip = dynamic_cast<TipPanel*>(tips->popup);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->Com()->parent(), &broadcast());
  EXPECT_EQ(tip->shown, std::vector<int>{7});
  EXPECT_EQ(ViewManager::Inst()->gameView->layerPanel->numChildren(), 0);  // no blocker
  tips->Hide<TipPanel>();
  EXPECT_EQ(tip->popdowns, 1);
  // Hiding only takes the view off its layer; the panel object remains and can still be asked for
  // its counters.
  EXPECT_EQ(tip->Com()->parent(), nullptr);
}

// [SECTION] hold tips

TEST_F(HintTest, HoldTipAtAPointHangsAwayFromTheNearestEdges) {
  auto* htm = HoldTipManager::Inst();
  ASSERT_EQ(htm->view->parent(), &broadcast());
  EXPECT_FALSE(htm->view->visible());
  htm->Show("Reload", eng::ui::Vec2{320, 600});
  EXPECT_TRUE(htm->view->visible());
  EXPECT_EQ(htm->view->text(), "Reload");
  // Measured after the first Show, because the cases below need the size of the tip with this very
  // text.
  const float w = htm->view->width();
  const float h = htm->view->height();
  struct Case {
    float x, y, px, py;
  };
  // The pivot is the spot of the tip that is put on the point: (0.5, 1) is the middle of its
  // bottom edge, so the tip hangs above. In the last row a centred tip would begin at x = -1 and
  // there is no room above y = 5, so the pivot becomes (0, 0) and the tip goes right and below.
  const Case cases[] = {
      {10, 600, 0.0F, 1.0F},        // left edge: hangs right of the point, above it
      {630, 600, 1.0F, 1.0F},       // right edge: left of it
      {320, 600, 0.5F, 1.0F},       // middle: centred above
      {320, h - 1.0F, 0.5F, 0.0F},  // near the top: below
      {w * 0.5F - 1.0F, 5, 0.0F, 0.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    htm->Show("Reload", eng::ui::Vec2{c.x, c.y});
    EXPECT_FLOAT_EQ(htm->view->pivot().x, c.px);
    EXPECT_FLOAT_EQ(htm->view->pivot().y, c.py);
    EXPECT_TRUE(htm->view->pivotAsAnchor());
    // As the pivot is the anchor, x and y equal the requested point whichever side was chosen.
    EXPECT_FLOAT_EQ(htm->view->x(), c.x);
    EXPECT_FLOAT_EQ(htm->view->y(), c.y);
  }
  htm->Hide();
  EXPECT_FALSE(htm->view->visible());
}

TEST_F(HintTest, HoldTipNextToAnObjectStaysOnScreen) {
  auto* htm = HoldTipManager::Inst();
  const std::string text = "Gold collected in this stage";
  htm->Show(text, eng::ui::Vec2{0, 0});
  // The cases below rely on a tip wider than the 100-wide object and taller than 40.
  ASSERT_GT(htm->view->width(), 2 * 100.0F);
  ASSERT_GT(htm->view->height(), 40.0F);
  struct Case {
    const char* what;
    float x, y;    // object's top-left; it is 100 x 40
    float ax, ay;  // expected anchor (global)
    float px, py;
  };
  // At the left edge the object's centre is x = 50, and half of a tip over 200 wide doesn't fit
  // beside it. The tip moves to the object's right side at 0 + 100, level with its middle at 500 +
  // 20. In the top-left corner the middle is y = 20, too little for half of a tip over 40 high, so
  // it hangs from the object's lower right corner at (100, 40).
  const Case cases[] = {
      {"middle: above, centred", 270, 500, 320, 500, 0.5F, 1.0F},
      {"left edge: to the right, level", 0, 500, 100, 520, 0.0F, 0.5F},
      {"right edge: to the left, level", 540, 500, 540, 520, 1.0F, 0.5F},
      {"top-left corner: right and below", 0, 0, 100, 40, 0.0F, 0.0F},
      {"bottom-left corner: right and above", 0, 1136 - 40, 100, 1136 - 40, 0.0F, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = std::make_shared<eng::ui::UIGraph>();
    target->SetXY(c.x, c.y);
    target->SetSize(100, 40);
    root().AddChild(target);
    htm->Show(text, target.get());
    EXPECT_FLOAT_EQ(htm->view->x(), c.ax);
    EXPECT_FLOAT_EQ(htm->view->y(), c.ay);
    EXPECT_FLOAT_EQ(htm->view->pivot().x, c.px);
    EXPECT_FLOAT_EQ(htm->view->pivot().y, c.py);
    // Takes the object off the root again, so each case has only its own target on screen.
    target->RemoveFromParent();
  }
}

}  // namespace clientui_test
