// The seven layers (order, size, touch pass-through, lock), the design scale, views that are
// shown and hidden repeatedly, and the placement helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/ui/abs_special_view.h"
#include "client/ui/ui_helper.h"
#include "client/ui/view_manager.h"
#include "engine/rx/disposable.h"
#include "engine/ui/ui_graph.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::GameView;
using game::UIHelper;
using game::ViewManager;

// Checks the layer stack that ViewManager builds on the UI root, the scaling and placement helpers
// that depend on screen size, and the life of a view from creation through repeated shows. Tests
// reach the layers through ViewManager's gameView and send the lock through MsgCenter, so the
// manager has to be created first. The scale test builds a harness per case, because the screen
// size is given when the harness is constructed.
class ViewLayersTest : public UiClientTest {};

TEST_F(ViewLayersTest, SevenFullScreenLayersInOrderLetTouchesThrough) {
  GameView& view = *ViewManager::Inst()->gameView;
  const std::vector<std::string> names{"LayerBg",        "LayerFace", "LayerPanel",        "LayerAlert",
                                       "LayerBroadcast", "LayerGuid", "LayerConnectingTip"};
  ASSERT_EQ(root().numChildren(), 7);
  for (int i = 0; i < 7; ++i) {
    auto* layer = root().GetChildAt(i)->As<eng::ui::UIComponent>();
    EXPECT_EQ(layer->name(), names[static_cast<size_t>(i)]);
    EXPECT_FLOAT_EQ(layer->width(), root().width());
    EXPECT_FLOAT_EQ(layer->height(), root().height());
    // An opaque full-screen layer would take every touch meant for the layers below it.
    EXPECT_FALSE(layer->opaque());
  }
  // A background picture is hit through the six empty layers above it.
  auto bg = std::make_shared<eng::ui::UIGraph>();
  bg->DrawRect(100, 100, 0, eng::ui::Color::Black(), eng::ui::Color::White());
  view.AddBg(bg);
  int clicks = 0;
  bg->OnClick([&] { ++clicks; });
  TapRoot(50, 50);
  EXPECT_EQ(clicks, 1);

  // Bars and hold tips share the broadcast layer, above alerts and below guides.
  auto bar = std::make_shared<eng::ui::UIGraph>();
  auto tip = std::make_shared<eng::ui::UIGraph>();
  view.AddBar(bar);
  view.AddHoldTip(tip);
  EXPECT_EQ(bar->parent(), view.layerBroadcast.get());
  EXPECT_EQ(tip->parent(), view.layerBroadcast.get());
  // A higher child index lies further in front, so comparing indexes compares what covers what.
  EXPECT_GT(root().GetChildIndex(view.layerBroadcast.get()), root().GetChildIndex(view.layerAlert.get()));
  EXPECT_LT(root().GetChildIndex(view.layerBroadcast.get()), root().GetChildIndex(view.layerGuid.get()));

  auto connecting = std::make_shared<eng::ui::UIGraph>();
  // The graph was given no size, so the full-screen size checked below comes from
  // AddConnectingTip.
  view.AddConnectingTip(connecting);
  EXPECT_FLOAT_EQ(connecting->width(), root().width());
  EXPECT_FLOAT_EQ(connecting->height(), root().height());
}

TEST_F(ViewLayersTest, LockIsAFlagNotACounter) {
  // Called for its side effect: the manager must exist before the lock messages are sent.
  ViewManager::Inst();
  game::MsgCenter::N(game::TypeMsgIds::GAME_VIEW_LOCK);
  game::MsgCenter::N(game::TypeMsgIds::GAME_VIEW_LOCK);
  EXPECT_FALSE(root().touchable());
  // One unlock undoes two locks. A counter would still stand at 1 here and leave the root
  // untouchable.
  game::MsgCenter::N(game::TypeMsgIds::GAME_VIEW_UNLOCK);
  EXPECT_TRUE(root().touchable());
}

TEST(ViewScaleTest, FactScreenScaleUsesWholeNumbersAndAdoptScreenCentresTallRoots) {
  struct Case {
    int width, height;
    float fact;
    int max_bottom;
    float moved;  // AdoptScreen's move of an object at y 0
  };
  // A 1080-wide screen is 1, not 1.6875; roots no taller than the design do not move.
  const Case cases[] = {
      {1080, 1920, 1.0F, 0, 0.0F},  {640, 1136, 1.0F, 0, 0.0F},    {1280, 2272, 2.0F, 0, 0.0F},
      {640, 1336, 1.0F, 0, 100.0F}, {640, 1336, 1.0F, 50, 150.0F}, {640, 1336, 1.0F, 150, 100.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " maxBottom " +
                 std::to_string(c.max_bottom));
    game::test::ClientHarness harness(NotBooted(c.width, c.height));
    ResetToolkit();
    ViewManager::Inst();
    EXPECT_FLOAT_EQ(GameView::FactScreenScale, c.fact);
    eng::ui::UIGraph obj;
    // A root 1336 high has 200 points to spare over the design's 1136, and half of that is 100. A
    // maxBottom of 50 is less than this half, so the move becomes 200 - 50 = 150. With 150 the
    // half is within the limit and stays 100, and 0 sets no limit.
    UIHelper::AdoptScreen(obj, c.max_bottom);
    EXPECT_FLOAT_EQ(obj.y(), c.moved);
    // Drops the ViewManager made for this screen, so the next case builds a new one for its own
    // size.
    game::SingletonRegistry::DestroyAll();
    harness.ShutdownEngine();
  }
}

TEST_F(ViewLayersTest, AdoptScreen2AndRectTest) {
  eng::ui::UIGraph obj;
  obj.SetSize(100, 136);
  UIHelper::AdoptScreen2(obj);  // (1136 - 136) / 2
  EXPECT_FLOAT_EQ(obj.y(), 500.0F);
  EXPECT_TRUE(LogContains("ScreenHeight: 1136  ScaleFactor:1"));
  eng::ui::UIGraph capped;
  capped.SetSize(100, 136);
  // 136 - 300 = -164: the capped result can be negative, which puts the object's top above the
  // screen.
  UIHelper::AdoptScreen2(capped, 300);  // 500 > 300: height - maxBottom
  EXPECT_FLOAT_EQ(capped.y(), -164.0F);

  // The rectangle is centred on the object's top-left corner, bounds included.
  auto holder = std::make_shared<eng::ui::UIComponent>();
  auto target = std::make_shared<eng::ui::UIGraph>();
  target->SetXY(100, 100);
  target->SetSize(40, 20);
  // The holder's offset moves the target's corner to (110, 100) on the root. A check that used
  // only the target's own x of 100 would give a different answer for the point at x 130.
  holder->SetXY(10, 0);
  holder->AddChild(target);
  root().AddChild(holder);
  struct P {
    float x, y;
    bool in;
  };
  // A 40 x 20 rectangle around (110, 100) spans x 90 to 130 and y 90 to 110. 131 and 111 are one
  // point outside, and (140, 100) is refused although it lies on the target as placed.
  for (const P& p : {P{110, 100, true}, P{90, 90, true}, P{130, 110, true}, P{131, 100, false},
                     P{140, 100, false}, P{110, 111, false}}) {
    EXPECT_EQ(UIHelper::IsInGObjectRect({p.x, p.y}, *target), p.in) << p.x << "," << p.y;
  }
}

TEST_F(ViewLayersTest, SetTextVarFillsTheVariableV) {
  eng::ui::UITextField text;
  text.SetText("gold {v=0}");
  UIHelper::SetTextVar(text, 42);
  EXPECT_EQ(text.displayText(), "gold 42");
  // The second call still finds the variable, so the template is kept and only displayText
  // changes.
  UIHelper::SetTextVar(text, std::string("many"));
  EXPECT_EQ(text.displayText(), "gold many");
}

// [SECTION] views

struct TestViewCom : eng::ui::UIComponent {
  // Static, so it counts across all instances; the test sets it to 0 before creating its view.
  static inline int made = 0;
  static std::shared_ptr<TestViewCom> CreateInstance() {
    ++made;
    return std::make_shared<TestViewCom>();
  }
};

class TestView : public game::AbsSpecialView<TestViewCom> {
 public:
  // Makes the component at construction, so UI() can be read before the first Show.
  TestView() { CreateUI(); }
  void InitOnlyOnce() override {
    AbsSpecialView::InitOnlyOnce();
    ++once;
  }
  void BindUI() override {
    ++binds;
    // Added again on each bind, so released tells how many times the list was disposed. It
    // captures this, so the view must outlive the entry.
    listDisposes.push_back(eng::rx::MakeDisposable([this] { ++released; }));
  }
  void InitMsg() override { ++msgs; }
  void ClearMsg() override { ++cleared; }
  int once = 0, binds = 0, msgs = 0, cleared = 0, released = 0;
};

// A view type that is never created, used for the failed lookup.
struct NeverMadeView : game::IView {
  void Show() override {}
  void Hide() override {}
};

TEST_F(ViewLayersTest, ViewShownTwiceReusesItsComponentAndSetsUpOnce) {
  TestViewCom::made = 0;
  auto* vm = ViewManager::Inst();
  TestView* view = vm->CreateView<TestView>();
  EXPECT_EQ(vm->GetView<TestView>(), view);
  const auto com = view->UI();
  view->Show();
  EXPECT_EQ(com->parent(), vm->gameView->layerFace.get());
  EXPECT_FLOAT_EQ(com->height(), root().height());
  // Hide detaches the component, disposes and empties listDisposes and calls ClearMsg, but keeps
  // the component for the next Show.
  view->Hide();
  EXPECT_EQ(com->parent(), nullptr);
  EXPECT_EQ(view->released, 1);
  EXPECT_EQ(view->cleared, 1);
  EXPECT_TRUE(view->listDisposes.empty());
  view->Show();
  EXPECT_EQ(view->UI(), com);
  EXPECT_EQ(TestViewCom::made, 1);
  EXPECT_EQ(view->once, 1);
  // Bindings and messages are set up on each Show because Hide released them; only InitOnlyOnce is
  // skipped the second time.
  EXPECT_EQ(view->binds, 2);
  EXPECT_EQ(view->msgs, 2);

  // Looking up a view that was never created throws instead of returning null.
  EXPECT_THROW(vm->GetView<NeverMadeView>(), std::logic_error);
}

}  // namespace clientui_test
