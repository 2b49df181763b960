// Transitions on the manual clock: keyframe timing (set and tweened items), completion,
// stop rules, reverse play, repeats and delays, restart while playing, and an owner that goes
// away mid-play.
#include "engine/ui/transition.h"

#include <gtest/gtest.h>

#include "engine/tween/tween_manager.h"
#include "engine/ui/ui_graph.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using eng::tween::Ease;
using eng::ui::Transition;
using eng::ui::TransitionAction;
using eng::ui::TransitionItem;
using eng::ui::UIComponent;
using eng::ui::UIGraph;

TransitionItem Item(float time, TransitionAction action, bool tween, float duration, float a0, float b0,
                    float a1 = 0, float b1 = 0) {
  TransitionItem item;
  item.time = time;
  item.target = "a";
  item.action = action;
  item.tween = tween;
  item.duration = duration;
  item.ease = Ease::Linear;
  item.start.a = a0;
  item.start.b = b0;
  item.end.a = a1;
  item.end.b = b1;
  return item;
}

class TransitionTest : public UiTest {
 protected:
  void SetUp() override {
    owner_ = Make<UIComponent>("owner", 0, 0, 100, 100);
    a_ = owner_->AddChild(Make<UIGraph>("a", 0, 0, 10, 10));
    // alpha 0 -> 1 over [0, 0.5]; xy set at 0.25; scale 1 -> 2 over [0.5, 1.0]
    t_ = owner_->AddTransition(std::make_shared<Transition>(
        owner_.get(), "t0",
        std::vector<TransitionItem>{Item(0.0F, TransitionAction::Alpha, true, 0.5F, 0, 0, 1, 0),
                                    Item(0.25F, TransitionAction::XY, false, 0, 10, 20),
                                    Item(0.5F, TransitionAction::Scale, true, 0.5F, 1, 1, 2, 2)}));
  }
  std::shared_ptr<UIComponent> owner_;
  eng::ui::UIObject* a_ = nullptr;
  Transition* t_ = nullptr;
};

TEST_F(TransitionTest, KeyframesFollowTheClockAndCompleteOnce) {
  EXPECT_FLOAT_EQ(t_->totalDuration(), 1.0F);
  EXPECT_EQ(owner_->GetTransition("t0"), t_);
  a_->SetXY(-1, -1);
  int done = 0;
  t_->Play([&] { ++done; });
  EXPECT_FLOAT_EQ(a_->alpha(), 0.0F);  // the first keyframe shows at once
  EXPECT_FLOAT_EQ(a_->x(), -1.0F);     // a later one waits for its time
  Step(15);
  EXPECT_NEAR(a_->alpha(), 0.5F, 1e-3);
  EXPECT_FLOAT_EQ(a_->x(), 10.0F);
  EXPECT_FLOAT_EQ(a_->y(), 20.0F);
  Step(15);
  EXPECT_NEAR(a_->scaleX(), 1.0F, 1e-3);
  Step(15);
  EXPECT_NEAR(a_->scaleX(), 1.5F, 1e-3);
  Step(14);
  EXPECT_TRUE(t_->playing());
  EXPECT_EQ(done, 0);
  Step(1);
  EXPECT_FALSE(t_->playing());
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(a_->scaleX(), 2.0F);
  Step(30);
  EXPECT_EQ(done, 1);
}

TEST_F(TransitionTest, StopRules) {
  struct Case {
    bool set_to_complete;
    bool process_callback;
    float alpha_after;
    int callbacks;
  };
  const Case cases[] = {
      {true, false, 1.0F, 0}, {true, true, 1.0F, 1}, {false, false, 0.25F, 0}, {false, true, 0.25F, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set_to_complete << c.process_callback);
    int done = 0;
    t_->Play([&] { ++done; });
    Step(7);  // 7.5 frames is a quarter of the alpha tween
    Step(1);
    const float mid = a_->alpha();
    EXPECT_NEAR(mid, 8.0F / 30.0F, 1e-3);
    t_->Stop(c.set_to_complete, c.process_callback);
    EXPECT_FALSE(t_->playing());
    EXPECT_NEAR(a_->alpha(), c.set_to_complete ? c.alpha_after : mid, 1e-3);
    EXPECT_EQ(done, c.callbacks);
    Step(60);
    EXPECT_EQ(done, c.callbacks);  // a stopped transition never completes later
  }
  t_->Stop(true, true);  // not playing: nothing
}

TEST_F(TransitionTest, ReverseRepeatsDelayAndRestart) {
  a_->SetScale(5, 5);
  int done = 0;
  t_->PlayReverse(1, 0.0F, [&] { ++done; });
  EXPECT_FLOAT_EQ(a_->scaleX(), 2.0F);  // starts from the end state
  Step(60);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(a_->alpha(), 0.0F);
  EXPECT_FLOAT_EQ(a_->scaleX(), 1.0F);  // back to every track's first start
  EXPECT_FLOAT_EQ(a_->x(), 10.0F);

  done = 0;
  t_->Play(2, 0.0F, [&] { ++done; });
  Step(60);
  EXPECT_EQ(done, 0);
  Step(60);
  EXPECT_EQ(done, 1);

  a_->SetAlpha(0.7F);
  t_->Play(1, 0.5F);
  Step(29);
  EXPECT_FLOAT_EQ(a_->alpha(), 0.7F);  // still in its delay
  Step(16);
  EXPECT_NEAR(a_->alpha(), 0.5F, 0.02);

  int first = 0;
  int second = 0;
  t_->Play([&] { ++first; });
  Step(10);
  t_->Play([&] { ++second; });  // restart: the first completion is dropped
  Step(59);
  EXPECT_TRUE(t_->playing());
  Step(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // Restarted again and again while it plays (a crosshair at every shot; the tweens of earlier
  // plays are reused): each play runs from its own start and only the last one completes.
  int completions[4] = {};
  for (int i = 0; i < 4; ++i) {
    t_->Play([&completions, i] { ++completions[i]; });
    Step(10);
    EXPECT_NEAR(a_->alpha(), 10.0F / 30.0F, 1e-3) << i;
  }
  Step(49);
  EXPECT_EQ(completions[3], 0);
  Step(1);
  EXPECT_EQ(completions[0] + completions[1] + completions[2], 0);
  EXPECT_EQ(completions[3], 1);

  t_->Play(-1);
  Step(300);
  EXPECT_TRUE(t_->playing());
  t_->Stop();
}

TEST_F(TransitionTest, OwnerGoneMidPlayEndsQuietly) {
  int done = 0;
  t_->Play([&] { ++done; });
  Step(5);
  owner_.reset();  // the transition goes with its component
  Step(90);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(eng::tween::TweenManager::Current().ActiveCount(), 0U);
}

}  // namespace ui_test
