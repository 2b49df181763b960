// The legacy clip player: the default clip starts by itself on enable, clips play by name,
// lengths of missing clips are 0 and unknown names give false, Stop holds the pose.
#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// A car that shakes before it blows (looping) and falls over after (1.2 s, held).
constexpr const char* kClips = R"({"clips": [
  {"name": "bomb_before", "loop": true, "length": 0.5, "tracks": [
    {"path": "body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0.5, 0]}]}]},
  {"name": "bomb_after", "tracks": [
    {"path": "body", "property": "eulerAngles", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1.2, "value": [0, 0, 90]}]},
    {"path": "wheel", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.6, "value": false}]}]}
]})";

::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // A quaternion and its negative describe the same rotation, so the sign of the dot product is
  // dropped. For unit quaternions an absolute value of 1 means equal rotations.
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0F) < 1e-4F) { return ::testing::AssertionSuccess(); }
  return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

// Holds a car with two children whose names match the track paths in the clips. The EngineFixture
// base is constructed before the members and the constructor body, so an engine exists by the time
// the objects are created.
class AnimationTest : public EngineFixture, public ::testing::Test {
 protected:
  AnimationTest() : clips_(AnimationClip::ParseList(kClips, "car.anim")) {
    car_ = GameObject::Create("car");
    body_ = GameObject::Create("body");
    wheel_ = GameObject::Create("wheel");
    body_->transform().SetParent(&car_->transform());
    wheel_->transform().SetParent(&car_->transform());
  }
  // A player made on an inactive object, so its settings are in place before OnEnable.
  Animation* MakePlayer(bool play_automatically) {
    car_->SetActive(false);
    auto* anim = car_->AddComponent<Animation>();
    anim->SetPlayAutomatically(play_automatically);
    // The looping bomb_before becomes the default clip, the one played on enable and by Play
    // without a name. bomb_after is reachable only by name.
    anim->SetClip(clips_[0]);
    anim->AddClip(clips_[1]);
    car_->SetActive(true);
    return anim;
  }
  float BodyY() const { return body_->transform().localPosition().y; }
  glm::quat BodyRotation() const { return body_->transform().localRotation(); }

  // In the order of the JSON list: index 0 is bomb_before, index 1 is bomb_after.
  std::vector<AnimationClipPtr> clips_;

  GameObject* car_;
  GameObject* body_;
  GameObject* wheel_;
};

TEST_F(AnimationTest, TheDefaultClipPlaysOnEnableWhenPlayAutomaticallyIsSet) {
  Animation* anim = MakePlayer(true);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_TRUE(anim->IsPlaying("bomb_before"));
  Step(18);  // 0.3 s
  // The clip lifts the body by 0.5 in 0.5 s, so the height equals the clip time in seconds.
  EXPECT_NEAR(BodyY(), 0.3F, 1e-4F);
  // 18 + 24 = 42 frames make 0.7 s, and 0.7 - 0.5 leaves 0.2 s in the second round.
  Step(24);  // 0.7 s: wrapped to 0.2 s
  EXPECT_NEAR(BodyY(), 0.2F, 1e-4F);
}

TEST_F(AnimationTest, WithoutPlayAutomaticallyNothingPlaysUntilAsked) {
  Animation* anim = MakePlayer(false);
  Step(10);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->currentClip(), nullptr);
  EXPECT_FLOAT_EQ(BodyY(), 0.0F);

  // This object is active when the component is added, but with no clip set there is nothing to
  // start.
  Animation* no_default = GameObject::Create("empty")->AddComponent<Animation>();
  EXPECT_FALSE(no_default->isPlaying());
  EXPECT_FALSE(no_default->Play()) << "no default clip";
}

TEST_F(AnimationTest, PlaysByNameAndReportsLengths) {
  Animation* anim = MakePlayer(false);
  // bomb_after states no length, so it comes from the latest key at 1.2 s. bomb_before states 0.5
  // itself.
  EXPECT_FLOAT_EQ(anim->Length("bomb_after"), 1.2F);
  EXPECT_FLOAT_EQ(anim->Length("bomb_before"), 0.5F);
  EXPECT_FLOAT_EQ(anim->Length("bomb_middle"), 0.0F);
  EXPECT_EQ(anim->GetClip("bomb_middle"), nullptr);
  ASSERT_NE(anim->clip(), nullptr);
  EXPECT_EQ(anim->clip()->name, "bomb_before");

  // A failed Play returns false, starts nothing and leaves a warning that names the object and the
  // clip.
  EXPECT_FALSE(anim->Play("bomb_middle"));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(LogContains("Animation on \"car\": no clip 'bomb_middle' to play"));

  EXPECT_TRUE(anim->Play("bomb_after"));
  Step(36);  // 0.6 s: half way over, the wheel gone
  EXPECT_TRUE(SameRotation(BodyRotation(), EulerToQuat({0, 0, 45})));
  EXPECT_FALSE(wheel_->activeSelf());
  // 36 + 35 = 71 frames, one short of the 72 that make 1.2 s, so the clip must still be playing.
  Step(35);
  EXPECT_TRUE(anim->IsPlaying("bomb_after"));
  Step(1);  // 1.2 s
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(SameRotation(BodyRotation(), EulerToQuat({0, 0, 90})));
  // Reaching the end clears the playing flag but keeps the clip as the current one.
  EXPECT_EQ(anim->currentClip()->name, "bomb_after");
}

TEST_F(AnimationTest, StopHoldsThePoseAndPlayStartsOver) {
  Animation* anim = MakePlayer(true);
  Step(12);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
  // These frames would carry a running clip on to 0.4 s; the height stays at the 0.2 reached
  // before Stop.
  Step(12);
  EXPECT_NEAR(BodyY(), 0.2F, 1e-4F);
  EXPECT_TRUE(anim->Play());
  // No frame has run since Play, so the first pose must have been written inside the call.
  EXPECT_FLOAT_EQ(BodyY(), 0.0F) << "Play shows the first pose at once";
  Step(6);
  EXPECT_NEAR(BodyY(), 0.1F, 1e-4F);

  anim->SetEnabled(false);
  Step(6);
  EXPECT_NEAR(BodyY(), 0.1F, 1e-4F) << "a disabled player does not advance";
  // Re-enabling does not resume at 0.1 s: play-automatically is set, so the clip begins again from
  // 0.
  anim->SetEnabled(true);
  EXPECT_FLOAT_EQ(BodyY(), 0.0F) << "enable starts the default clip over";
}

TEST_F(AnimationTest, ReplacingOrRemovingTheClipThatPlaysStopsIt) {
  Animation* anim = MakePlayer(true);
  Step(3);
  // The new clip has the same name, so it takes the old one's place instead of being added beside
  // it, and the playing clip is stopped.
  anim->AddClip(
      std::make_shared<AnimationClip>(AnimationClip::Parse(R"({"name": "bomb_before", "length": 2})", "x")));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ(anim->Length("bomb_before"), 2.0F);
  EXPECT_FLOAT_EQ(anim->clip()->length, 2.0F) << "the default follows the replacement";
  // Removing the clip also clears it as the default, so clip() turns null.
  anim->RemoveClip("bomb_before");
  EXPECT_EQ(anim->clip(), nullptr);
  EXPECT_FALSE(anim->Play("bomb_before"));
  // Only bomb_after is left, which shows that the replacement did not leave a second entry behind.
  ASSERT_EQ(anim->clips().size(), 1U);
}

}  // namespace
}  // namespace eng::test
