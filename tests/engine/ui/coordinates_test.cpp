// Coordinates: the root's content scale and size for several screens, screen <-> root and
// local <-> global conversions (pivot, anchor, scale, rotation), and size relations that keep
// full-screen objects at the root's size when the screen changes.
#include <gtest/gtest.h>

#include "engine/ui/ui_graph.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using eng::ui::UIComponent;
using eng::ui::UIGraph;
using eng::ui::Vec2;

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3F) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class CoordinatesTest : public UiTest {};

TEST_F(CoordinatesTest, ContentScaleAndConversionsForEachScreen) {
  struct Case {
    int sw, sh;
    float scale, root_w, root_h;
  };
  const Case cases[] = {
      {640, 1136, 1.0F, 640.0F, 1136.0F},
      {1280, 2272, 2.0F, 640.0F, 1136.0F},
      {2272, 1136, 1.0F, 2272.0F, 1136.0F},              // wide: the height decides
      {1080, 1920, 1.6875F, 640.0F, 1920.0F / 1.6875F},  // taller than the design: extra height
      {320, 1136, 0.5F, 640.0F, 2272.0F},
  };
  auto panel = Make<UIComponent>("panel", 100, 200, 300, 300);
  auto child = panel->AddChild(Make<UIGraph>("child", 10, 20, 50, 50));
  root().AddChild(panel);
  root().SetContentScaleFactor(640, 1136);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
    engine().screen() = {c.sw, c.sh};
    Step(1);  // the root follows the engine's screen once per frame
    EXPECT_FLOAT_EQ(root().contentScaleFactor(), c.scale);
    EXPECT_NEAR(root().width(), c.root_w, 1e-2);
    EXPECT_NEAR(root().height(), c.root_h, 1e-2);
    const Vec2 global = child->LocalToGlobal({0, 0});
    ExpectNear(global, Vec2{110.0F * c.scale, 220.0F * c.scale});
    ExpectNear(child->GlobalToLocal(global), Vec2{0, 0});
    ExpectNear(child->LocalToRoot({5, 5}), Vec2{115, 225});
    // Screen pixels have their origin bottom-left.
    const Vec2 screen{110.0F * c.scale, static_cast<float>(c.sh) - 220.0F * c.scale};
    ExpectNear(root().ScreenToRoot(screen), Vec2{110, 220});
    ExpectNear(root().RootToScreen({110, 220}), screen);
    ExpectNear(child->RootToLocal(root().ScreenToRoot(screen)), Vec2{0, 0});
  }
}

TEST_F(CoordinatesTest, PivotAnchorScaleAndRotation) {
  auto obj = Make<UIGraph>("obj", 100, 100, 50, 50);
  obj->SetPivot(0.5F, 0.5F, true);  // (100, 100) is where the centre sits
  ExpectNear(obj->LocalToParent({0, 0}), Vec2{75, 75});
  ExpectNear(obj->LocalToParent({25, 25}), Vec2{100, 100});
  obj->SetScale(2.0F, 2.0F);  // grows around the pivot
  ExpectNear(obj->LocalToParent({0, 0}), Vec2{50, 50});

  auto turned = Make<UIGraph>("turned", 0, 0, 50, 50);
  turned->SetPivot(0.5F, 0.5F);
  turned->SetRotation(90.0F);  // clockwise on screen: the right edge comes down
  ExpectNear(turned->LocalToParent({50, 25}), Vec2{25, 50});

  auto parent = Make<UIComponent>("parent", 30, 40, 400, 400);
  parent->SetScale(0.5F, 0.5F);
  parent->SetRotation(30.0F);
  parent->AddChild(turned);
  root().AddChild(parent);
  for (const Vec2 p : {Vec2{0, 0}, Vec2{12.5F, 40}, Vec2{50, 50}}) {
    ExpectNear(turned->GlobalToLocal(turned->LocalToGlobal(p)), p);
    ExpectNear(turned->TransformPoint(p, parent.get()), turned->LocalToParent(p));
  }
}

TEST_F(CoordinatesTest, SizeRelationKeepsFullScreenObjectsWithTheRoot) {
  root().SetContentScaleFactor(640, 1136);
  auto view = Make<UIComponent>("view", 0, 0, 0, 0);
  view->MakeFullScreen();
  view->AddRelation(&root(), eng::ui::RelationType::Size);
  auto strip = view->AddChild(Make<UIGraph>("strip", 0, 0, 600, 40));
  strip->AddRelation(view.get(), eng::ui::RelationType::Width);
  root().AddChild(view);
  EXPECT_FLOAT_EQ(view->width(), 640.0F);

  engine().screen() = {2272, 1136};
  Step(1);
  EXPECT_FLOAT_EQ(view->width(), 2272.0F);
  EXPECT_FLOAT_EQ(view->height(), 1136.0F);
  EXPECT_FLOAT_EQ(strip->width(), 2232.0F);  // keeps its 40-unit difference
  EXPECT_FLOAT_EQ(strip->height(), 40.0F);   // width relation only

  view.reset();  // a relation whose follower is gone drops itself
  root().RemoveChildren();
  engine().screen() = {640, 1136};
  Step(1);
  EXPECT_FLOAT_EQ(root().width(), 640.0F);
}

}  // namespace ui_test
