// Transitions and movie clips played once, positions across spaces and screen points on a
// scaled screen, the UI component base and the UI object pool.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/core/abs_com.h"
#include "client/core/object_pool_ui_object.h"
#include "client/utils/pos_helper.h"
#include "client/utils/ui_kit_extends.h"
#include "engine/rx/disposable.h"
#include "engine/ui/ui_graph.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::PosHelper;
using game::UiKitExtends;

// Runs transitions, movie clips, component disposal and the UI object pool in a headless client,
// moving time on with Step and counting callbacks in local variables. UiClientTest clears the
// toolkit registries and singletons around a test, so objects left on the root do not reach the
// next one. The scaled-screen test is a plain TEST with its own harness, because the fixture's
// default screen is 640 x 1136, where the scale is 1.
class UiKitTest : public UiClientTest {};

std::shared_ptr<eng::ui::UIComponent> FadingCom() {
  auto com = std::make_shared<eng::ui::UIComponent>();
  eng::ui::TransitionItem fade;
  fade.tween = true;
  fade.duration = 0.5F;
  // No type or target is set, so the item's defaults apply these values to the component's own
  // alpha, which the tests read back.
  fade.start.a = 0.0F;
  fade.end.a = 1.0F;
  // The transition gets a raw pointer to its component, so the caller must hold the returned
  // pointer for as long as it plays "t".
  com->AddTransition(
      std::make_shared<eng::ui::Transition>(com.get(), "t", std::vector<eng::ui::TransitionItem>{fade}));
  return com;
}

TEST_F(UiKitTest, PlayOnceRestartsWithoutTheOldCompletion) {
  auto com = FadingCom();
  root().AddChild(com);
  auto* t = com->GetTransition("t");
  int old_done = 0;
  int new_done = 0;
  t->Play([&] { ++old_done; });
  // Stops part way through the 0.5 s fade, so the PlayOnce below interrupts a running play, not a
  // finished one.
  Step(10);
  UiKitExtends::PlayOnce(
      *t, [&] { ++new_done; }, 0.1F);
  Step(5);                              // in the delay: nothing moves yet
  EXPECT_FLOAT_EQ(com->alpha(), 1.0F);  // the stop jumped to the end state
  // Covers the rest of the 0.1 s delay and the whole fade. old_done still at 0 then shows that the
  // interrupted play's completion was dropped, not just postponed.
  Step(40);
  EXPECT_EQ(old_done, 0);
  EXPECT_EQ(new_done, 1);
  // Reversed, the fade runs from 1 to 0, so alpha ends on the item's start value.
  UiKitExtends::PlayOnceReverse(*t, [&] { ++new_done; });
  Step(31);
  EXPECT_FLOAT_EQ(com->alpha(), 0.0F);
  EXPECT_EQ(new_done, 2);
}

TEST_F(UiKitTest, MovieClipPlaysOnceDropsItsEndListenersAndTheStreamEmitsOnce) {
  auto clip = std::make_shared<eng::ui::UIMovieClip>();
  // Three frames of 0.1 s: one pass lasts 0.3 s and stops on index 2.
  clip->SetFrames(std::vector<eng::ui::MovieFrame>(3), 0.1F);
  root().AddChild(clip);
  int other_listener = 0;
  clip->onPlayEnd.Connect([&](eng::ui::UIMovieClip&) { ++other_listener; });
  int ended = 0;
  UiKitExtends::PlayOnce(*clip, [&](eng::ui::UIMovieClip& c) {
    ++ended;
    EXPECT_EQ(&c, clip.get());
  });
  Step(30);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(clip->frame(), 2);
  EXPECT_FALSE(clip->playing());
  // The listener connected before PlayOnce is gone as well, so code that shares a clip must
  // connect again after a one-time play.
  EXPECT_EQ(clip->onPlayEnd.Count(), 0U);

  int emitted = 0;
  bool completed = false;
  auto sub = UiKitExtends::PlayOnceAsObservable(clip).Subscribe([&](const eng::rx::Unit&) { ++emitted; }, {},
                                                                [&] { completed = true; });
  // Subscribing is what restarts the clip: it stood on frame 2 and is back on 0 before any step.
  EXPECT_EQ(clip->frame(), 0);
  Step(30);
  EXPECT_EQ(emitted, 1);
  // The stream stays open after its single value, so the subscriber has to dispose it.
  EXPECT_FALSE(completed);
  sub->Dispose();
}

TEST(UiKitScaledTest, PositionsAndScreenPointsOnAScaledScreen) {
  // 1280 x 2272 pixels: content scale 2, root 640 x 1136.
  game::test::ClientHarness harness(NotBooted(1280, 2272));
  ResetToolkit();
  auto& root = eng::ui::UIRoot::Inst();
  root.SetContentScaleFactor(640, 1136);
  auto parent = std::make_shared<eng::ui::UIComponent>();
  parent->SetXY(100, 200);
  auto child = std::make_shared<eng::ui::UIGraph>();
  child->SetXY(10, 20);
  parent->AddChild(child);
  root.AddChild(parent);
  // Global positions are in pixels: (100 + 10) * 2 = 220 and (200 + 20) * 2 = 440.
  const eng::ui::Vec2 global = UiKitExtends::GetXYGlobal(*child);
  EXPECT_FLOAT_EQ(global.x, 220.0F);
  EXPECT_FLOAT_EQ(global.y, 440.0F);
  auto other = std::make_shared<eng::ui::UIComponent>();
  other->SetXY(50, 50);
  root.AddChild(other);
  // Local positions are in unscaled points: 110 - 50 = 60 and 220 - 50 = 170.
  const eng::ui::Vec2 local = UiKitExtends::GetXYLocal(*child, *other);
  EXPECT_FLOAT_EQ(local.x, 60.0F);
  EXPECT_FLOAT_EQ(local.y, 170.0F);

  // The input here is in root points, not pixels, so only the parent's (100, 200) is subtracted.
  const eng::ui::Vec2 in_parent = PosHelper::GetUiLocalPosByUiScreenPos({110, 220}, *parent);
  EXPECT_FLOAT_EQ(in_parent.x, 10.0F);
  EXPECT_FLOAT_EQ(in_parent.y, 20.0F);
  // Screen (bottom-left origin) pixel (220, 2272 - 440) is the child's position.
  const eng::ui::Vec2 from_screen = PosHelper::GetUiLocalPosByWorldScreenPos({220, 2272 - 440}, *parent);
  EXPECT_FLOAT_EQ(from_screen.x, 10.0F);
  EXPECT_FLOAT_EQ(from_screen.y, 20.0F);
  const eng::ui::Vec2 screen = PosHelper::GetUiObjectScreenPoint(*parent);
  EXPECT_FLOAT_EQ(screen.x, 200.0F);
  EXPECT_FLOAT_EQ(screen.y, 2272.0F - 400.0F);
  EXPECT_FLOAT_EQ(PosHelper::GetVector3ByConfig("1#2#3").z, 3.0F);
  harness.ShutdownEngine();
}

struct TinyCom : eng::ui::UIComponent {
  static std::shared_ptr<TinyCom> CreateInstance() { return std::make_shared<TinyCom>(); }
};

// Counts ClearMsg calls, to show that Dispose reaches the subclass hook.
class TinyAbsCom : public game::AbsCom<TinyCom> {
 public:
  void ClearMsg() override { ++cleared; }
  int cleared = 0;
};

TEST_F(UiKitTest, AbsComDisposeReleasesEverythingEvenWhenNeverShown) {
  TinyAbsCom never_shown;
  never_shown.Dispose();
  EXPECT_EQ(never_shown.cleared, 1);
  TinyAbsCom com;
  root().AddChild(com.GetCom());
  // Records the order of release: first pushed, first disposed.
  std::vector<int> order;
  com.listDisposes.push_back(eng::rx::MakeDisposable([&] { order.push_back(1); }));
  com.listDisposes.push_back(eng::rx::MakeDisposable([&] { order.push_back(2); }));
  com.Dispose();
  EXPECT_EQ(com.GetCom()->parent(), nullptr);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(com.listDisposes.empty());
}

TEST_F(UiKitTest, UiObjectPoolTracksHandedOutObjectsAndDisposesAll) {
  game::ObjectPoolUiObject<eng::ui::UIGraph> pool([] { return std::make_shared<eng::ui::UIGraph>(); });
  auto a = pool.Get();
  auto b = pool.Get();
  root().AddChild(a);
  pool.Recover(a);
  pool.Recover(a);  // not handed out any more: refused
  EXPECT_TRUE(LogContains("Recover refused"));
  EXPECT_EQ(pool.Get(), a);  // last given back, first handed out
  // Two and not three, because the last Get reused a. usingItems now lists b before a, since a was
  // handed out again after b.
  EXPECT_EQ(pool.countAll, 2);
  EXPECT_EQ(pool.usingItems, (std::vector<std::shared_ptr<eng::ui::UIGraph>>{b, a}));
  // Leaves b idle and a handed out, so the dispose below has to reach both kinds.
  pool.Recover(b);
  pool.DisposePoolItems();
  EXPECT_TRUE(a->isDisposed());
  EXPECT_TRUE(b->isDisposed());
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(pool.countActive() + pool.countInactive(), 0);

  // A factory that returns null: Get passes the null on and does not count it.
  game::ObjectPoolUiObject<eng::ui::UIGraph> broken([] { return nullptr; });
  EXPECT_EQ(broken.Get(), nullptr);
  EXPECT_EQ(broken.countAll, 0);
}

}  // namespace clientui_test
