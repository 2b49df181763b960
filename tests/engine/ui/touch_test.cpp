// Touches: hit testing (topmost wins; invisible, untouchable, hidden-group and non-opaque
// parts let touches through; the root's touchable flag blocks all), click rules (press and
// release on the same object, bubbling to ancestors), pressed looks and click sounds, and a
// scroll pane drag that cancels the click.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/controller.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_group.h"
#include "engine/ui/ui_image.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using eng::ui::EventContext;
using eng::ui::UIButton;
using eng::ui::UIComponent;
using eng::ui::UIGraph;
using eng::ui::UIGroup;
using eng::ui::UIImage;
using eng::ui::UIObject;

class TouchTest : public UiTest {
 protected:
  void SetUp() override {
    layer_ = Make<UIComponent>("layer", 0, 0, 640, 1136);
    layer_->SetOpaque(false);
    root().AddChild(layer_);
    layer_->AddChild(Make<UIGraph>("a", 100, 100, 200, 200));
    layer_->AddChild(Make<UIGraph>("b", 150, 150, 100, 100));
    auto hidden = layer_->AddChild(Make<UIGraph>("hidden", 400, 100, 100, 100));
    hidden->SetVisible(false);
    layer_->AddChild(Make<UIGraph>("under", 400, 300, 100, 100));
    layer_->AddChild(Make<UIGraph>("untouchable", 400, 300, 100, 100))->SetTouchable(false);
    auto panel = Make<UIComponent>("panel", 0, 600, 300, 300);
    panel->AddChild(Make<UIGraph>("panel_child", 10, 10, 50, 50));
    layer_->AddChild(panel);
    auto see_through = Make<UIComponent>("see_through", 320, 600, 300, 300);
    see_through->SetOpaque(false);
    see_through->AddChild(Make<UIGraph>("see_through_child", 10, 10, 50, 50));
    layer_->AddChild(see_through);
    auto group = Make<UIGroup>("group", 0, 0, 0, 0);
    group->SetVisible(false);
    layer_->AddChild(group);
    layer_->AddChild(Make<UIGraph>("grouped", 400, 950, 50, 50))->SetGroup(group);
  }
  std::string HitName(float x, float y) {
    UIObject* hit = root().HitTest(root().LocalToGlobal({x, y}));
    return hit != nullptr ? hit->name() : "-";
  }
  std::shared_ptr<UIComponent> layer_;
};

TEST_F(TouchTest, HitTestFindsTheTopmostTouchableVisibleObject) {
  struct Case {
    float x, y;
    const char* expected;
  };
  const Case cases[] = {
      {175, 175, "b"},  // b lies above a
      {110, 110, "a"},
      {450, 150, "-"},      // invisible
      {450, 350, "under"},  // the untouchable one above is skipped
      {30, 630, "panel_child"},
      {200, 800, "panel"},              // opaque: its empty part takes the touch
      {520, 800, "-"},                  // not opaque: passes through (and the layer is not opaque)
      {340, 620, "see_through_child"},  // children of a see-through container still take touches
      {420, 970, "-"},                  // its group is hidden
      {10, 10, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(HitName(c.x, c.y), c.expected);
  }
  root().SetTouchable(false);
  EXPECT_EQ(HitName(175, 175), "-");
  EXPECT_EQ(HitName(200, 800), "-");
}

TEST_F(TouchTest, ClickNeedsPressAndReleaseOnTheSameObject) {
  auto image = Make<UIImage>("image_button", 20, 20, 60, 60);  // an image works as a button
  layer_->AddChild(image);
  std::vector<std::string> events;
  image->onTouchBegin.Connect([&](EventContext&) { events.push_back("begin"); });
  image->onTouchEnd.Connect([&](EventContext&) { events.push_back("end"); });
  image->OnClick([&] { events.push_back("click"); });

  TapRoot(50, 50);
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end", "click"}));

  events.clear();
  PressRoot(50, 50);
  MoveRoot(200, 200);  // released over another object
  ReleaseRoot();
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "end"}));  // the end still reaches the pressed object

  events.clear();
  root().SetTouchable(false);
  TapRoot(50, 50);
  EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, ClicksBubbleToAncestorsUnderBothPressAndRelease) {
  auto card = Make<UIComponent>("card", 20, 20, 200, 100);
  auto left = card->AddChild(Make<UIGraph>("left", 0, 0, 100, 100));
  auto right = card->AddChild(Make<UIGraph>("right", 100, 0, 100, 100));
  layer_->AddChild(card);
  std::vector<std::string> clicks;
  card->onClick.Connect([&](EventContext& e) { clicks.push_back("card<-" + e.initiator->name()); });
  left->onClick.Connect([&](EventContext&) { clicks.push_back("left"); });
  right->onClick.Connect([&](EventContext&) { throw std::runtime_error("listener broke"); });

  PressRoot(50, 50);
  MoveRoot(150, 50);
  ReleaseRoot();  // pressed on left, released on right: only the card was under both
  EXPECT_EQ(clicks, (std::vector<std::string>{"card<-left"}));

  clicks.clear();
  TapRoot(150, 50);  // a throwing listener is logged and the click still bubbles
  EXPECT_EQ(clicks, (std::vector<std::string>{"card<-right"}));
  EXPECT_TRUE(LogContains("listener broke"));

  clicks.clear();
  left->onClick.Connect([](EventContext& e) { e.StopPropagation(); });
  TapRoot(50, 50);
  EXPECT_EQ(clicks, (std::vector<std::string>{"left"}));
}

TEST_F(TouchTest, ButtonShowsPressedLookAndPlaysItsClickSound) {
  auto button = Make<UIButton>("button", 20, 20, 100, 40);
  button->AddController(
      std::make_shared<eng::ui::Controller>("button", std::vector<std::string>{"up", "down"}));
  layer_->AddChild(button);
  std::vector<std::string> sounds;
  eng::ui::UIConfig::buttonSound = "click_default";
  eng::ui::UIConfig::playSound = [&](const std::string& name, float) { sounds.push_back(name); };
  int clicks = 0;
  button->OnClick([&] { ++clicks; });

  PressRoot(50, 30);
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(button->GetController("button")->selectedPage(), "down");
  ReleaseRoot();
  EXPECT_FALSE(button->pressed());
  EXPECT_EQ(button->GetController("button")->selectedPage(), "up");
  EXPECT_EQ(clicks, 1);

  button->SetSound("click_own");
  button->SetMode(eng::ui::ButtonMode::Check);
  TapRoot(50, 30);
  EXPECT_EQ(sounds, (std::vector<std::string>{"click_default", "click_own"}));
  EXPECT_TRUE(button->selected());
  EXPECT_EQ(button->GetController("button")->selectedPage(), "down");  // selected keeps the look
}

TEST_F(TouchTest, DraggingAScrollPaneScrollsAndCancelsTheClick) {
  auto pane = Make<UIComponent>("pane", 0, 0, 640, 300);
  pane->EnableScrolling(eng::ui::ScrollType::Vertical);
  std::vector<std::string> clicks;
  for (int i = 0; i < 10; ++i) {
    auto row = pane->AddChild(
        Make<UIGraph>(("row" + std::to_string(i)).c_str(), 0, 100.0F * static_cast<float>(i), 640, 100));
    row->onClick.Connect([&clicks, row](EventContext&) { clicks.push_back(row->name()); });
  }
  layer_->RemoveChildren();
  layer_->AddChild(pane);
  int scrolls = 0;
  pane->scrollPane()->onScroll.Connect([&] { ++scrolls; });
  EXPECT_FLOAT_EQ(pane->scrollPane()->scrollMaxY(), 700.0F);

  PressRoot(100, 250);
  MoveRoot(100, 245);  // under the drag threshold: nothing moves
  EXPECT_FLOAT_EQ(pane->scrollPane()->posY(), 0.0F);
  MoveRoot(100, 100);
  ReleaseRoot();
  EXPECT_FLOAT_EQ(pane->scrollPane()->posY(), 150.0F);
  EXPECT_GT(scrolls, 0);
  EXPECT_TRUE(clicks.empty());

  TapRoot(100, 60);  // content y 210 now shows at 60
  EXPECT_EQ(clicks, (std::vector<std::string>{"row2"}));
  TapRoot(100, 400);  // below the pane's view: clipped
  EXPECT_EQ(clicks.size(), 1U);

  pane->scrollPane()->SetPosY(5000.0F);  // clamped to the content
  EXPECT_FLOAT_EQ(pane->scrollPane()->posY(), 700.0F);
}

}  // namespace ui_test
