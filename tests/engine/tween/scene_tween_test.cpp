// Scene-object tweens: every kind ends on the frame its duration ends, out-quad by default,
// start values read on the first write, fast rotation takes the short way and Euler rotation
// the long one, kills with and without completion, a destroyed object stops its tween, time
// scale applies, snapping writes whole numbers.
#include "engine/tween/scene_tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"
#include "tests/support/engine_fixture.h"

namespace scene_tween_test {

using eng::Transform;
using eng::tween::RotateMode;
using eng::tween::TweenPtr;

// Rotation distance in degrees (sign-free, so q and -q agree).
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  // Doubles matter because acos is steep near 1: a dot product off by one float rounding step,
  // about 6e-8, would already read as 0.04 degrees, far above the 1e-3 tolerance used below.
  // Normalizing first removes the small length error of float quaternions.
  const glm::dquat da = glm::normalize(glm::dquat(a));
  const glm::dquat db = glm::normalize(glm::dquat(b));
  // Rounding can push the dot product just above 1, where acos returns NaN, so it is capped.
  const double d = std::min(1.0, std::abs(glm::dot(da, db)));
  return static_cast<float>(glm::degrees(2.0 * std::acos(d)));
}

// Yaw distance from 0 on the circle, in degrees.
float YawFromZero(const Transform& t) {
  // Expects a yaw between 0 and 360. A yaw of 350 gives min(350, 10) = 10, and the largest
  // possible result is 180, at the opposite side.
  const float y = t.localEulerAngles().y;
  return std::min(y, 360.0F - y);
}

class SceneTweenTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  Transform& Make(const std::string& name = "obj") { return world().Create(name)->transform(); }
};

// One tween kind: start launches it on a fresh object and error measures how far that object is
// from the goal, in length for positions and scales and in degrees for rotations. A single
// tolerance serves both.
struct EndCase {
  const char* name;
  std::function<TweenPtr(Transform&)> start;
  std::function<float(const Transform&)> error;  // distance from the end value
};

TEST_F(SceneTweenTest, EachKindReachesItsEndOnTheFrameItsDurationEnds) {
  const glm::quat yaw90 = eng::EulerToQuat({0, 90, 0});
  const std::vector<EndCase> cases = {
      {"local move",
       [](Transform& t) {
         return eng::tween::DOLocalMove(t, {1, 2, 3}, 1.0F);
       },
       [](const Transform& t) { return glm::length(t.localPosition() - glm::vec3(1, 2, 3)); }},
      {"world move under a moved, turned parent",
       [](Transform& t) {
         // The goal is in world space while the parent is moved and turned, so the local position
         // that reaches it is a different vector; writing the goal as a local position would miss.
         return eng::tween::DOMove(t, {-5, 1, 4}, 1.0F);
       },
       [](const Transform& t) { return glm::length(t.position() - glm::vec3(-5, 1, 4)); }},
      {"local rotate fast",
       [](Transform& t) {
         return eng::tween::DOLocalRotate(t, {0, 90, 0}, 1.0F);
       },
       [yaw90](const Transform& t) { return AngleBetween(t.localRotation(), yaw90); }},
      {"local rotate euler",
       [](Transform& t) {
         return eng::tween::DOLocalRotate(t, {0, 90, 0}, 1.0F, RotateMode::Euler);
       },
       [yaw90](const Transform& t) { return AngleBetween(t.localRotation(), yaw90); }},
      {"world rotate",
       [](Transform& t) {
         // The parent already contributes 30 degrees of yaw, so the local rotation has to end at
         // 60 for the world yaw to be 90.
         return eng::tween::DORotate(t, {0, 90, 0}, 1.0F);
       },
       [yaw90](const Transform& t) { return AngleBetween(t.rotation(), yaw90); }},
      {"local rotate to quaternion",
       [yaw90](Transform& t) { return eng::tween::DOLocalRotateQuaternion(t, yaw90, 1.0F); },
       [yaw90](const Transform& t) { return AngleBetween(t.localRotation(), yaw90); }},
      {"scale",
       [](Transform& t) {
         return eng::tween::DOScale(t, {2, 3, 4}, 1.0F);
       },
       [](const Transform& t) { return glm::length(t.localScale() - glm::vec3(2, 3, 4)); }},
      {"uniform scale", [](Transform& t) { return eng::tween::DOScale(t, 0.5F, 1.0F); },
       [](const Transform& t) { return glm::length(t.localScale() - glm::vec3(0.5F)); }},
  };
  // All cases share this parent. Its offset and turn make local and world values differ, so a
  // tween that mixes up the two spaces does not reach its goal.
  Transform& parent = Make("parent");
  parent.SetPosition({10, 0, 0});
  parent.SetLocalEulerAngles({0, 30, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Transform& t = Make();
    t.SetParent(&parent, false);
    int completed = 0;
    TweenPtr tween = c.start(t);
    // Linear easing keeps the check one frame early meaningful. Out-quad would leave (1/60)²,
    // about 0.0003 of the way, which for a short change is below the tolerance and would look
    // finished; linear leaves about 0.017.
    tween->SetEase(eng::tween::Ease::Linear).OnComplete([&] { ++completed; });  // 1/60 left at 59
    Step(59);
    EXPECT_GT(c.error(t), 1e-3F);
    EXPECT_EQ(completed, 0);
    Step(1);
    EXPECT_LT(c.error(t), 1e-3F);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(tween->IsComplete());
  }
}

TEST_F(SceneTweenTest, EasesOutQuadAndReadsTheStartWhenItFirstWrites) {
  Transform& t = Make();
  auto tween = eng::tween::DOLocalMove(t, {1, 0, 0}, 1.0F);
  // Must come before the first Step, since that is when the tween reads its start value.
  t.SetLocalPosition({-1, 0, 0});  // moved after the call: the tween starts from here
  Step(30);
  // Out-quad at half time has covered 1 - 0.5² = 0.75 of the way. From -1 to 1 that gives x = 0.5;
  // a start read at the call, at x = 0, would give 0.75 instead.
  EXPECT_NEAR(t.localPosition().x, -1.0F + 2.0F * 0.75F, 1e-3);  // out-quad at half time
  EXPECT_EQ(eng::tween::kSceneTweenEase, eng::tween::Ease::QuadOut);
}

TEST_F(SceneTweenTest, FastRotationTakesTheShortWayAndEulerTheLongOne) {
  struct Case {
    RotateMode mode;
    float max_yaw_from_zero;  // the furthest the turn may stray from 0
    float min_far;            // the furthest it must stray at least once
  };
  // From 350 to 10 the short way is 20 degrees through 0, so Fast stays within 10 of it, plus a
  // little room for rounding. Euler interpolates the numbers themselves, 340 degrees downwards,
  // and is at 350 - 170 = 180 on frame 30. Its upper limit of 180 excludes nothing, so min_far is
  // what tests that mode.
  for (const Case c : {Case{RotateMode::Fast, 10.01F, 0.0F}, Case{RotateMode::Euler, 180.0F, 179.0F}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Transform& t = Make();
    t.SetLocalEulerAngles({0, 350, 0});
    eng::tween::DOLocalRotate(t, {0, 10, 0}, 1.0F, c.mode)->SetEase(eng::tween::Ease::Linear);
    float furthest = 0.0F;
    float nearest = 360.0F;
    for (int frame = 0; frame < 60; ++frame) {
      Step(1);
      furthest = std::max(furthest, YawFromZero(t));
      nearest = std::min(nearest, YawFromZero(t));
    }
    EXPECT_LE(furthest, c.max_yaw_from_zero);
    EXPECT_GE(furthest, c.min_far);
    if (c.mode == RotateMode::Fast) {
      // Fast turns a third of a degree per frame and reaches 0 around frame 30, so some sample
      // falls inside this half degree.
      EXPECT_LT(nearest, 0.5F);  // passes 0°
    }
    EXPECT_NEAR(t.localEulerAngles().y, 10.0F, 1e-2);
  }
}

TEST_F(SceneTweenTest, KillWithCompletionJumpsToTheEndAndCallsBackWithoutStops) {
  struct Case {
    bool complete;
    bool by_target;
  };
  // Both ways to kill, through the tween and through its target, must give the same result with
  // and without completion.
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.complete ? "complete" : "stop") + (c.by_target ? " by target" : ""));
    Transform& t = Make();
    int completions = 0;
    auto tween = eng::tween::DOLocalMove(t, {4, 0, 0}, 1.0F);
    tween->OnComplete([&] { ++completions; });
    Step(10);
    // Read before the kill, because a stopped tween has to leave the object exactly here.
    const float x_at_kill = t.localPosition().x;
    if (c.by_target) {
      // The result is the number of tweens killed. Each round makes its own object with one tween,
      // so it is 1.
      EXPECT_EQ(eng::tween::KillTweens(t, c.complete), 1);
    } else {
      tween->Kill(c.complete);
    }
    // Ten of the 60 frames have passed, so a tween that survived the kill would reach 4 during
    // these steps and change the stopped cases. They would also reveal a second completion
    // callback.
    Step(60);
    EXPECT_FLOAT_EQ(t.localPosition().x, c.complete ? 4.0F : x_at_kill);
    EXPECT_EQ(completions, c.complete ? 1 : 0);
    EXPECT_FALSE(tween->IsActive());
  }
}

TEST_F(SceneTweenTest, DestroyedTargetStopsItsTweenQuietly) {
  eng::GameObject* go = world().Create("doomed");
  int completions = 0;
  auto move = eng::tween::DOMove(go->transform(), {3, 0, 0}, 1.0F);
  move->OnComplete([&] { ++completions; });
  // A second tween with another duration on the same object: both are still running at frame 10,
  // and the object's destruction has to stop them both.
  auto spin = eng::tween::DOLocalRotate(go->transform(), {0, 90, 0}, 0.5F);
  Step(10);
  eng::GameObject::Destroy(go);
  // Long enough to pass the planned end of both tweens, so a completion that was still pending
  // would have been counted.
  Step(60);
  EXPECT_TRUE(move->IsKilled());
  EXPECT_TRUE(spin->IsKilled());
  EXPECT_EQ(completions, 0);
  move->Kill(true);  // completing a dead object's tween does nothing either
  EXPECT_EQ(completions, 0);
  // The tweens must also leave the manager, even though move and spin still hold pointers to them.
  EXPECT_EQ(eng::tween::TweenManager::Current().ActiveCount(), 0U);
  for (const auto& line : LogLines()) { EXPECT_NE(line.kind, eng::log::LogKind::Error) << line.text; }
}

TEST_F(SceneTweenTest, RunsOnScaledGameTimeAndSnapsWhenAsked) {
  engine().SetTimeScale(0.5F);
  Transform& slow = Make();
  eng::tween::DOLocalMove(slow, {1, 0, 0}, 1.0F);
  // At half speed each 1/60 s frame advances the tween by 1/120 s, so one second takes 120 frames.
  // At frame 119 out-quad is short by only (1/120)², about 0.00007, hence the plain less-than
  // without a tolerance.
  Step(119);
  EXPECT_LT(slow.localPosition().x, 1.0F);
  Step(1);
  EXPECT_FLOAT_EQ(slow.localPosition().x, 1.0F);

  // Back to full speed, so that the half-second move below takes exactly the 30 frames of the
  // loop.
  engine().SetTimeScale(1.0F);
  Transform& snapped = Make();
  eng::tween::DOMove(snapped, {7.6F, -2.2F, 0}, 0.5F, true);
  for (int frame = 0; frame < 30; ++frame) {
    Step(1);
    const glm::vec3 p = snapped.position();
    // Checked on every frame, because snapping applies to the values on the way and not just to
    // the last one. Comparing exactly works since floats hold these whole numbers without error.
    EXPECT_EQ(p, glm::round(p));
  }
  // The goal itself is rounded too: 7.6 becomes 8 and -2.2 becomes -2.
  EXPECT_EQ(snapped.position(), glm::vec3(8, -2, 0));
}

}  // namespace scene_tween_test
