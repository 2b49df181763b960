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

// Drives single tweens and the easing curves on a clock that moves only when a test steps it, in
// frames of 1/60 s. A test makes a tween with To, which the current TweenManager then runs without
// a further call, steps some frames and checks what the setter lambda wrote into captured locals.
// Restarted tweens are the exception and are handed to the manager again with Add. Durations are
// chosen as whole numbers of frames, so a test can look one frame before an end and on it.
constexpr float kFrame = 1.0F / 60.0F;

// Every curve: its description name, its ends (clamped outside [0, 1]) and three inner points
// worked out from the curves' textbook definitions, so a curve swapped for another shows.
TEST(Ease, EveryCurveByTable) {
  struct Case {
    Ease ease;
    const char* name;
    float at_quarter, at_half, at_three_quarters;
  };
  // The rows can be checked against each other when one is added. An Out curve at t is 1 minus its
  // In curve at 1 - t: backOut at 0.25 is 1 - 0.182590 = 0.817410. An InOut curve at 0.25 is half
  // its In curve at 0.5: quadInOut gives 0.25 / 2 = 0.125.
  const Case cases[] = {
      {Ease::Linear, "linear", 0.250000F, 0.500000F, 0.750000F},
      {Ease::QuadIn, "quadIn", 0.062500F, 0.250000F, 0.562500F},
      {Ease::QuadOut, "quadOut", 0.437500F, 0.750000F, 0.937500F},
      {Ease::QuadInOut, "quadInOut", 0.125000F, 0.500000F, 0.875000F},
      {Ease::CubicIn, "cubicIn", 0.015625F, 0.125000F, 0.421875F},
      {Ease::CubicOut, "cubicOut", 0.578125F, 0.875000F, 0.984375F},
      {Ease::CubicInOut, "cubicInOut", 0.062500F, 0.500000F, 0.937500F},
      {Ease::SineIn, "sineIn", 0.076120F, 0.292893F, 0.617317F},
      {Ease::SineOut, "sineOut", 0.382683F, 0.707107F, 0.923880F},
      {Ease::SineInOut, "sineInOut", 0.146447F, 0.500000F, 0.853553F},
      {Ease::ExpoIn, "expoIn", 0.005524F, 0.031250F, 0.176777F},
      {Ease::ExpoOut, "expoOut", 0.823223F, 0.968750F, 0.994476F},
      {Ease::ExpoInOut, "expoInOut", 0.015625F, 0.500000F, 0.984375F},
      {Ease::BackIn, "backIn", -0.064137F, -0.087698F, 0.182590F},  // dips below 0
      {Ease::BackOut, "backOut", 0.817410F, 1.087697F, 1.064137F},  // overshoots 1
      {Ease::BackInOut, "backInOut", -0.043849F, 0.500000F, 1.043849F},
      {Ease::ElasticOut, "elasticOut", 0.911612F, 1.015625F, 1.005524F},
      {Ease::BounceOut, "bounceOut", 0.472656F, 0.765625F, 0.972656F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eng::tween::ParseEase(c.name), c.ease);
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(c.ease, 0.0F), 0.0F);
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(c.ease, 1.0F), 1.0F);
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(c.ease, -3.0F), 0.0F);  // clamped
    EXPECT_FLOAT_EQ(eng::tween::Evaluate(c.ease, 7.0F), 1.0F);
    // The table is rounded to six decimals, so inner points need an absolute tolerance; the ends
    // above are held to float equality.
    EXPECT_NEAR(eng::tween::Evaluate(c.ease, 0.25F), c.at_quarter, 1e-5F);
    EXPECT_NEAR(eng::tween::Evaluate(c.ease, 0.5F), c.at_half, 1e-5F);
    EXPECT_NEAR(eng::tween::Evaluate(c.ease, 0.75F), c.at_three_quarters, 1e-5F);
  }
}

TEST(Ease, ParsesDescriptionNames) {
  EXPECT_EQ(eng::tween::ParseEase("backOut"), Ease::BackOut);
  // The dotted, capitalised spelling names the same curve as "quadInOut" in the table.
  EXPECT_EQ(eng::tween::ParseEase("Quad.InOut"), Ease::QuadInOut);
  EXPECT_EQ(eng::tween::ParseEase("linear"), Ease::Linear);
  // An unknown name yields no ease instead of a default one, so a caller can report it.
  EXPECT_EQ(eng::tween::ParseEase("wobbly"), std::nullopt);
}

class TweenTest : public ::testing::Test, public eng::test::EngineFixture {};

TEST_F(TweenTest, RunsOnFramesAppliesStartAtOnceAndCompletesOnce) {
  float value = -1.0F;
  int completed = 0;
  auto t = eng::tween::To(10.0F, 20.0F, 0.5F, [&](float v) { value = v; });
  t->OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(value, -1.0F);  // nothing is written before the first tick
  // 15 of 30 frames is half the way: 10 + (20 - 10) * 0.5 = 15.
  Step(15);
  EXPECT_NEAR(value, 15.0F, 1e-3);
  // Frame 29 is one short of the end; summing 1/60 s steps must not finish the tween early.
  Step(14);
  EXPECT_EQ(completed, 0);
  Step(1);
  EXPECT_FLOAT_EQ(value, 20.0F);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(t->IsComplete());
  // Further frames must not raise the callback again, and the manager no longer counts the tween.
  Step(10);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenManager::Current().ActiveCount(), 0U);
}

TEST_F(TweenTest, DelayLoopsAndYoyo) {
  std::vector<float> seen;
  auto t = eng::tween::To(0.0F, 1.0F, 10 * kFrame, [&](float v) { seen.push_back(v); });
  // The delay is spent once, before the first loop: 5 + 2 * 10 = 25 frames in all.
  t->SetDelay(5 * kFrame).SetLoops(2, LoopType::Yoyo);
  EXPECT_TRUE(seen.empty());  // a delayed tween leaves the target alone until it starts
  // The fifth frame uses up the delay exactly, and the start value is written in that same tick.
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
  // Only the address of key matters: it is the tag by which the manager finds the tween.
  int key = 0;
  auto ta = eng::tween::To(0.0F, 8.0F, 1.0F, [&](float v) { a = v; });
  ta->SetTarget(&key).OnComplete([&] { ++a_done; });
  auto tb = eng::tween::To(0.0F, 4.0F, 1.0F, [&](float v) { b = v; });
  tb->OnComplete([&] { ++b_done; });
  Step(6);
  // Returns the number of tweens hit. It is 1 because tb carries no target. Completing writes the
  // end value and raises OnComplete inside the call, with no further frame.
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

// Reuse: an ended tween (completed or killed) runs again over new ends with its loops and
// delay, needs its callbacks set again, and a running one refuses to restart.
TEST_F(TweenTest, AnEndedTweenRestartsOverNewEndsAndARunningOneRefuses) {
  std::vector<float> seen;
  auto t = eng::tween::To(0.0F, 1.0F, 4 * kFrame, [&](float v) { seen.push_back(v); });
  t->SetDelay(2 * kFrame).SetLoops(2, LoopType::Yoyo);
  int first_done = 0;
  t->OnComplete([&] { ++first_done; });
  // The refused call must change nothing: the next ten frames still finish the old run of 2 delay
  // frames and 2 loops of 4, which a length of 1 s would not.
  EXPECT_FALSE(t->Restart(5.0F, 9.0F, 1.0F)) << "still running";
  Step(2 + 8);
  ASSERT_TRUE(t->IsComplete());
  ASSERT_EQ(first_done, 1);

  ASSERT_TRUE(t->Restart(10.0F, 20.0F, 4 * kFrame));
  int second_done = 0;
  t->OnComplete([&] { ++second_done; });
  // Restart only readies the tween; the manager dropped it when it ended, so it has to be added
  // again to get ticks.
  TweenManager::Current().Add(t);
  // Emptied so that the size check below counts writes of the second run alone.
  seen.clear();
  Step(2);
  ASSERT_EQ(seen.size(), 1U) << "the delay is kept";
  EXPECT_NEAR(seen.back(), 10.0F, 1e-4);
  Step(4);
  EXPECT_NEAR(seen.back(), 20.0F, 1e-4);
  Step(4);
  EXPECT_FLOAT_EQ(seen.back(), 10.0F) << "the yoyo loops are kept";
  EXPECT_TRUE(t->IsComplete());
  EXPECT_EQ(first_done, 1);
  EXPECT_EQ(second_done, 1);

  // Allowed because the second run has completed; it sets up a tween that is killed before its
  // first tick.
  t->Restart(0.0F, 1.0F, 1.0F);
  TweenManager::Current().Add(t);
  t->Kill(false);
  EXPECT_TRUE(t->Restart(0.0F, 2.0F, 1.0F)) << "a killed tween restarts too";
  EXPECT_TRUE(t->IsActive());
}

TEST_F(TweenTest, TweenEndsWithItsOwnerAndZeroLengthLoopsDoNotSpin) {
  auto owner = std::make_shared<int>(0);
  int writes = 0;
  auto t = eng::tween::To(0.0F, 1.0F, 1.0F, [&](float) { ++writes; });
  t->SetLifetime(owner);
  Step(2);
  // The tween must not own its lifetime object, or this reset would not end it.
  owner.reset();
  const int before = writes;
  Step(2);
  EXPECT_EQ(writes, before);
  EXPECT_TRUE(t->IsKilled());

  int ticks = 0;
  auto endless = eng::tween::To(0.0F, 1.0F, 0.0F, [&](float) { ++ticks; });
  // With a length of zero every loop is over at once, so an endless tween that caught up on all
  // due loops would never leave its tick.
  endless->SetLoops(-1);
  Step(3);
  EXPECT_EQ(ticks, 3);  // one loop per frame
  // An endless tween does not finish by itself, so the test stops it.
  endless->Kill();
}

TEST_F(TweenTest, ScaledTimeSlowsTweensUnlessTheyIgnoreIt) {
  engine().SetTimeScale(0.5F);
  float scaled = 0.0F;
  float unscaled = 0.0F;
  // The returned handle is dropped here; the manager keeps the tween alive.
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { scaled = v; });
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { unscaled = v; })->SetIgnoreTimeScale(true);
  // 30 frames are 0.5 s of real time and, at scale 0.5, 0.25 s of scaled time.
  Step(30);
  EXPECT_NEAR(scaled, 0.25F, 1e-3);
  EXPECT_NEAR(unscaled, 0.5F, 1e-3);
}

TEST_F(TweenTest, ThrowingSetterIsLoggedAndKilledWhileOthersRun) {
  float other = 0.0F;
  auto bad = eng::tween::To(0.0F, 1.0F, 1.0F, [](float v) {
    if (v > 0.0F) { throw std::runtime_error("setter broke"); }
  });
  eng::tween::To(0.0F, 1.0F, 1.0F, [&](float v) { other = v; });
  Step(2);
  // The exception must stay inside the manager's tick: the test goes on, the faulty tween is ended
  // so it cannot throw each frame, and the other one still advances.
  EXPECT_TRUE(bad->IsKilled());
  EXPECT_TRUE(LogContains("setter broke"));
  EXPECT_GT(other, 0.0F);
}

}  // namespace tween_test
