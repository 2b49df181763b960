// Containers: append, insert and move rules, removal of non-children, look-ups by name and
// path, refusal of cycles, objects that outlive their parent (pooled UI), Dispose; controllers
// with display gears, and groups whose visibility covers their members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/controller.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using eng::ui::Controller;
using eng::ui::UIComponent;
using eng::ui::UIGraph;
using eng::ui::UIGroup;

std::string Names(const UIComponent& c) {
  std::string out;
  for (const auto& child : c.children()) { out += child->name(); }
  return out;
}

class ContainerTest : public UiTest {};

TEST_F(ContainerTest, AppendInsertAndMoveRules) {
  auto layer = Make<UIComponent>("layer", 0, 0, 100, 100);
  auto a = Make<UIGraph>("a", 0, 0, 1, 1);
  auto b = Make<UIGraph>("b", 0, 0, 1, 1);
  auto c = Make<UIGraph>("c", 0, 0, 1, 1);
  layer->AddChild(a);
  layer->AddChild(b);
  layer->AddChild(c);
  EXPECT_EQ(Names(*layer), "abc");
  layer->AddChild(a);  // already a child: moves to the top
  EXPECT_EQ(Names(*layer), "bca");
  layer->AddChildAt(a, 0);
  EXPECT_EQ(Names(*layer), "abc");
  // A child already there is taken out and inserted in front of the object at the index.
  layer->AddChildAt(a, 2);
  EXPECT_EQ(Names(*layer), "bac");
  layer->AddChildAt(a, 0);
  EXPECT_EQ(Names(*layer), "abc");
  layer->AddChildAt(a, 3);
  EXPECT_EQ(Names(*layer), "bca");
  layer->AddChildAt(a, 0);
  layer->AddChildAt(Make<UIGraph>("d", 0, 0, 1, 1), 1);
  EXPECT_EQ(Names(*layer), "adbc");
  layer->AddChildAt(Make<UIGraph>("e", 0, 0, 1, 1), 99);  // clamped, logged
  EXPECT_EQ(Names(*layer), "adbce");
  EXPECT_TRUE(LogContains("child index 99 out of range"));

  auto stranger = Make<UIGraph>("x", 0, 0, 1, 1);
  EXPECT_EQ(layer->RemoveChild(stranger.get()), nullptr);  // not a child: nothing happens
  EXPECT_EQ(layer->numChildren(), 5);
  EXPECT_EQ(layer->GetChildIndex(stranger.get()), -1);
  EXPECT_EQ(layer->GetChildIndex(b.get()), 2);
  EXPECT_EQ(layer->GetChild("c"), c.get());
  EXPECT_EQ(layer->GetChild("nope"), nullptr);

  auto other = Make<UIComponent>("other", 0, 0, 1, 1);
  other->AddChild(b);  // taken from its old parent
  EXPECT_EQ(Names(*layer), "adce");
  EXPECT_EQ(b->parent(), other.get());
}

TEST_F(ContainerTest, PathsCyclesAndLifetimes) {
  auto outer = Make<UIComponent>("outer", 0, 0, 10, 10);
  auto inner = Make<UIComponent>("inner", 0, 0, 10, 10);
  auto leaf = Make<UIGraph>("leaf", 0, 0, 1, 1);
  inner->AddChild(leaf);
  outer->AddChild(inner);
  EXPECT_EQ(outer->GetChildByPath("inner.leaf"), leaf.get());
  EXPECT_EQ(outer->GetChildByPath("inner.none"), nullptr);
  EXPECT_EQ(inner->AddChild(outer), nullptr);  // its own ancestor
  EXPECT_EQ(inner->AddChild(inner), nullptr);
  EXPECT_TRUE(LogContains("cannot add its ancestor"));

  // A removed child kept by game code lives on; so do children of a dropped parent.
  std::weak_ptr<UIGraph> watch = leaf;
  auto kept = inner->RemoveChild(leaf.get());
  leaf.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(kept->parent(), nullptr);
  inner->AddChild(kept);
  outer.reset();
  inner->RemoveFromParent();  // already unparented when outer went
  EXPECT_EQ(inner->parent(), nullptr);
  EXPECT_EQ(inner->numChildren(), 1);

  int clicks = 0;
  kept->OnClick([&] { ++clicks; });
  inner->Dispose();
  EXPECT_TRUE(inner->isDisposed());
  EXPECT_TRUE(kept->isDisposed());
  EXPECT_EQ(inner->numChildren(), 0);
  EXPECT_EQ(kept->onClick.Count(), 0U);
}

TEST_F(ContainerTest, DisplayGearsAndGroups) {
  auto panel = Make<UIComponent>("panel", 0, 0, 100, 100);
  auto style = std::make_shared<Controller>("style", std::vector<std::string>{"fail", "succ", "draw"});
  panel->AddController(style);
  auto fail_only = panel->AddChild(Make<UIGraph>("fail_only", 0, 0, 1, 1));
  auto not_fail = panel->AddChild(Make<UIGraph>("not_fail", 0, 0, 1, 1));
  fail_only->SetDisplayGear(style, {0});
  not_fail->SetDisplayGear(style, {1, 2});
  auto group = std::make_shared<UIGroup>();
  panel->AddChild(group);
  auto member = panel->AddChild(Make<UIGraph>("member", 0, 0, 1, 1));
  member->SetGroup(group);

  int changes = 0;
  style->onChanged.Connect([&](Controller&) { ++changes; });
  EXPECT_EQ(panel->GetController("style"), style.get());
  EXPECT_TRUE(fail_only->InternalVisible());
  EXPECT_FALSE(not_fail->InternalVisible());
  style->SetSelectedPage("draw");
  EXPECT_FALSE(fail_only->InternalVisible());
  EXPECT_TRUE(not_fail->InternalVisible());
  style->SetSelectedIndex(2);  // same page: no change event
  style->SetSelectedIndex(7);  // refused
  EXPECT_EQ(style->selectedIndex(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(LogContains("page index 7 is out of range"));

  EXPECT_TRUE(member->InternalVisible());
  group->SetVisible(false);
  EXPECT_FALSE(member->InternalVisible());
  EXPECT_TRUE(member->visible());  // its own flag is untouched
  group->SetVisible(true);
  panel->SetVisible(false);
  EXPECT_TRUE(member->InternalVisible());
  EXPECT_FALSE(member->VisibleInHierarchy());
}

}  // namespace ui_test
