// Tween core: every ease meets its endpoints, back-out overshoots; timing of delay, loops and
// yoyo on the engine's manual clock; kill with and without completion; tweens that end with
// their owner; scaled and unscaled time; a throwing setter is contained.
#include "engine/tween/tween_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/tween/ease.h"
#include "tests/support/engine_fixture.h"

namespace tween_test {

using eng::tween::Ease;
using eng::tween::LoopType;
using eng::tween::TweenManager;

constexpr float kFrame = 1.0F / 60.0F;

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  const Ease all[] = {Ease::Linear,     Ease::QuadIn,     Ease::QuadOut,    Ease::QuadInOut, Ease::CubicIn,
                      Ease::CubicOut,   Ease::CubicInOut, Ease::SineIn,     Ease::SineOut,   Ease::SineInOut,
                      Ease::ExpoIn,     Ease::ExpoOut,    Ease::ExpoInOut,  Ease::BackIn,    Ease::BackOut,
                      Ease::BackInOut,  Ease::ElasticOut, Ease::BounceOut};
  for (Ease e : all) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(e, 0.0F), 0.0F);
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(e, 1.0F), 1.0F);
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(e, -3.0F), 0.0F);  // clamped
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(e, 7.0F), 1.0F);
  }
  EXPECT_FLOAT_EQ(eng::tween::Evaluate(Ease::Linear, 0.25F), 0.25F);
  EXPECT_FLOAT_EQ(eng::tween::Evaluate(Ease::QuadIn, 0.5F), 0.25F);
  EXPECT_FLOAT_EQ(eng::tween::Evaluate(Ease::QuadOut, 0.5F), 0.75F);
  EXPECT_GT(eng::tween::Evaluate(Ease::BackOut, 0.7F), 1.0F);  // overshoot, then settle
  EXPECT_LT(eng::tween::Evaluate(Ease::BackIn, 0.2F), 0.0F);
}

TEST(Ease, ParsesDescriptionNames) {
  EXPECT_EQ(eng::tween::ParseEase("backOut"), Ease::BackOut);
  EXPECT_EQ(eng::tween::ParseEase("Quad.InOut"), Ease::QuadInOut);
  EXPECT_EQ(eng::tween::ParseEase("linear"), Ease::Linear);
  EXPECT_EQ(eng::tween::ParseEase("wobbly"), std::nullopt);
}

class TweenTest : public ::testing::Test, public eng::test::EngineFixture {};

TEST_F(TweenTest, RunsOnFramesAppliesStartAtOnceAndCompletesOnce) {
  float value = -1.0F;
  int completed = 0;
  auto t = eng::tween::To(10.0F, 20.0F, 0.5F, [&](float v) { value = v; });
  t->OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(value, -1.0F);  // nothing is written before the first tick
  Step(15);
  EXPECT_NEAR(value, 15.0F, 1e-3);
  Step(14);
  EXPECT_EQ(completed, 0);
  Step(1);
  EXPECT_FLOAT_EQ(value, 20.0F);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(t->IsComplete());
  Step(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenManager::Current().ActiveCount(), 0U);
}

TEST_F(TweenTest, DelayLoopsAndYoyo) {
  std::vector<float> seen;
  auto t = eng::tween::To(0.0F, 1.0F, 10 * kFrame, [&](float v) { seen.push_back(v); });
  t->SetDelay(5 * kFrame).SetLoops(2, LoopType::Yoyo);
  EXPECT_TRUE(seen.empty());  // a delayed tween leaves the target alone until it starts
  Step(5);
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_NEAR(seen.back(), 0.0F, 1e-4);
  Step(10);
  EXPECT_NEAR(seen.back(), 1.0F, 1e-4);
  Step(5);
  EXPECT_NEAR(seen.back(), 0.5F, 1e-4);  // second loop runs back
  Step(5);
  EXPECT_FLOAT_EQ(seen.back(), 0.0F);  // an even yoyo count ends where it began
  EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
  float a = 0.0F;
  float b = 0.0F;
  int a_done = 0;
  int b_done = 0;
  int key = 0;
  auto ta = eng::tween::To(0.0F, 8.0F, 1.0F, [&](float v) { a = v; });
  ta->SetTarget(&key).OnComplete([&] { ++a_done; });
  auto tb = eng::tween::To(0.0F, 4.0F, 1.0F, [&](float v) { b = v; });
  tb->OnComplete([&] { ++b_done; });
  Step(6);
  EXPECT_EQ(TweenManager::Current().Kill(&key, true), 1);
  EXPECT_FLOAT_EQ(a, 8.0F);
  EXPECT_EQ(a_done, 1);
  const float b_before = b;
  tb->Kill(false);
  Step(60);
  EXPECT_FLOAT_EQ(b, b_before);
  EXPECT_EQ(b_done, 0);
  EXPECT_TRUE(tb->IsKilled());
}

TEST_F(TweenTest, TweenEndsWithItsOwnerAndZeroLengthLoopsDoNotSpin) {
  auto owner = std::make_shared<int>(0);
  int writes = 0;
  auto t = eng::tween::To(0.0F, 1.0F, 1.0F, [&](float) { ++writes; });
  t->SetLifetime(owner);
  Step(2);
  owner.reset();
  const int before = writes;
  Step(2);
  EXPECT_EQ(writes, before);
  EXPECT_TRUE(t->IsKilled());

  int ticks = 0;
  auto endless = eng::tween::To(0.0F, 1.0F, 0.0F, [&](float) { ++ticks; });
  endless->SetLoops(-1);
  Step(3);
  EXPECT_EQ(ticks, 3);  // one loop per frame
  endless->Kill();
}

TEST_F(TweenTest, ScaledTimeSlowsTweensUnlessTheyIgnoreIt) {
  engine().SetTimeScale(0.5F);
  float scaled = 0.0F;
  float unscaled = 0.0F;
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { scaled = v; });
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { unscaled = v; })->SetIgnoreTimeScale(true);
  Step(30);
  EXPECT_NEAR(scaled, 0.25F, 1e-3);
  EXPECT_NEAR(unscaled, 0.5F, 1e-3);
}

TEST_F(TweenTest, ThrowingSetterIsLoggedAndKilledWhileOthersRun) {
  float other = 0.0F;
  auto bad = eng::tween::To(0.0F, 1.0F, 1.0F, [](float v) {
    if (v > 0.0F) throw std::runtime_error("setter broke");
  });
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { other = v; });
  Step(2);
  EXPECT_TRUE(bad->IsKilled());
  EXPECT_TRUE(LogContains("setter broke"));
  EXPECT_GT(other, 0.0F);
}

}  // namespace tween_test
