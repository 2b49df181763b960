// Animator on the manual clock (1/60 s a frame): triggers start their states at the next
// post-update, poses of child paths at given frames, rates (speed, state speed, time scale),
// looping, the held end of a non-looping clip, active tracks, and the post-update connection.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// idle: loops 1 s, body x 0 -> 1. up2: 0.5 s, arm y 0 -> 1 and the gun shown from 0.25 s.
// attack: loops 0.5 s, arm z 0 -> 2. "down" plays up2 backwards.
constexpr const char* kController = R"({
  "name": "player",
  "clips": [
    {"name": "idle", "loop": true, "tracks": [
      {"path": "body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]},
    {"name": "up2", "tracks": [
      {"path": "body/arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}]},
      {"path": "gun", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 0.25, "value": true}]}]},
    {"name": "attack", "loop": true, "length": 0.5, "tracks": [
      {"path": "body/arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0, 2]}]}]}
  ],
  "states": [{"name": "down", "clip": "up2", "speed": -1}],
  "triggers": {"idle": "idle", "up": "up2", "down": "down", "attack": "attack"},
  "default": "idle"})";

// Builds the hierarchy the controller's track paths expect: body and gun under the player, arm
// under body. Each test sets triggers and steps whole frames, then reads the pose from the
// children's local positions, so a clip time of n/60 s can be checked directly. Every test has its
// own engine and animator.
class AnimatorTest : public EngineFixture, public ::testing::Test {
 protected:
  AnimatorTest() {
    player_ = GameObject::Create("player");
    body_ = GameObject::Create("body");
    arm_ = GameObject::Create("arm");
    gun_ = GameObject::Create("gun");
    body_->transform().SetParent(&player_->transform());
    arm_->transform().SetParent(&body_->transform());
    gun_->transform().SetParent(&player_->transform());
    // The animator is added to an active object before it has a controller, so the default state
    // can come up only once SetController has supplied one. Tests find idle current without having
    // stepped.
    animator_ = player_->AddComponent<Animator>();
    animator_->SetController(AnimatorController::Parse(kController, "player.ctrl"));
  }
  glm::vec3 Arm() const { return arm_->transform().localPosition(); }
  float BodyX() const { return body_->transform().localPosition().x; }

  GameObject* player_;
  GameObject* body_;
  GameObject* arm_;
  GameObject* gun_;
  Animator* animator_;
};

TEST_F(AnimatorTest, ReportsItsClipsWithNamesAndLengths) {
  ASSERT_EQ(animator_->clips().size(), 3U);
  EXPECT_EQ(animator_->clips()[1]->name, "up2");
  // idle states no length, so its last key at 1 s decides; up2 gets 0.5 s in the same way.
  EXPECT_FLOAT_EQ(animator_->clips()[0]->length, 1.0F);
  EXPECT_FLOAT_EQ(animator_->clips()[1]->length, 0.5F);
  // A name with no clip gives 0, not an error.
  EXPECT_FLOAT_EQ(animator_->runtimeAnimatorController()->ClipLength("death"), 0.0F);

  // Without a controller the clip list is empty and nothing plays, but the queries still work.
  Animator* bare = GameObject::Create("enemy")->AddComponent<Animator>();
  EXPECT_TRUE(bare->clips().empty());
  EXPECT_FALSE(bare->IsPlaying());
}

TEST_F(AnimatorTest, StartsTheDefaultStateOnEnableAndATriggeredStateAtTheNextUpdate) {
  EXPECT_EQ(animator_->currentStateName(), "idle");
  EXPECT_TRUE(animator_->IsPlaying("idle"));
  Step(6);
  EXPECT_NEAR(BodyX(), 0.1F, 1e-4F);

  animator_->SetTrigger("up");
  EXPECT_EQ(animator_->currentStateName(), "idle") << "a trigger waits for the animator's update";
  Step(6);  // the state starts in the first update and advances with it
  EXPECT_EQ(animator_->currentStateName(), "up2");
  EXPECT_TRUE(animator_->IsPlaying("up2"));
  EXPECT_FALSE(animator_->IsPlaying("idle"));
  // Six frames are 0.1 s of a 0.5 s clip, hence 0.2 of the way. The frame that starts the state
  // counts as the first of the six.
  EXPECT_NEAR(Arm().y, 0.2F, 1e-4F);
  EXPECT_NEAR(animator_->normalizedTime(), 0.2F, 1e-4F);
  EXPECT_NEAR(BodyX(), 0.1F, 1e-4F) << "the idle clip no longer moves the body";
}

TEST_F(AnimatorTest, ANonLoopingStateHoldsItsLastPoseAndStops) {
  animator_->SetTrigger("up");
  Step(29);
  EXPECT_TRUE(animator_->IsPlaying());
  // The clip lasts 30 frames, so after 29 the arm has covered 29/30 of its way and the state still
  // plays.
  EXPECT_NEAR(Arm().y, 29.0F / 30.0F, 1e-4F);
  Step(1);
  EXPECT_FALSE(animator_->IsPlaying());
  EXPECT_FALSE(animator_->IsPlaying("up2"));
  // The finished state stays current and its normalised time rests at 1; only IsPlaying tells that
  // it has ended.
  EXPECT_EQ(animator_->currentStateName(), "up2");
  EXPECT_FLOAT_EQ(Arm().y, 1.0F);
  EXPECT_FLOAT_EQ(animator_->normalizedTime(), 1.0F);

  // Moves the arm by hand, so that any further pose written by the held clip would show as a
  // change.
  arm_->transform().SetLocalPosition({5, 5, 5});
  Step(10);
  EXPECT_FLOAT_EQ(Arm().x, 5.0F) << "a stopped clip writes no more poses";
}

TEST_F(AnimatorTest, RatesMultiplyAndScaledGameTimeDrivesThem) {
  struct Case {
    float animator_speed;
    float time_scale;
    const char* trigger;
    int frames_to_end;
  };
  // At normal rate up2 takes 30 frames. The frame count is 30 divided by animator speed times time
  // scale, so speed 2 gives 15 and scale 0.5 gives 60. The down state adds its own speed of -1,
  // which reverses the direction but not the duration.
  const Case cases[] = {
      {1, 1, "up", 30}, {2, 1, "up", 15}, {0.5F, 1, "up", 60}, {1, 0.5F, "up", 60}, {2, 1, "down", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trigger) + " speed " + std::to_string(c.animator_speed) + " scale " +
                 std::to_string(c.time_scale));
    engine().SetTimeScale(c.time_scale);
    animator_->SetSpeed(c.animator_speed);
    animator_->SetTrigger(c.trigger);
    // All the frame counts divide evenly by 5, so this lands exactly on a fifth of the clip.
    Step(c.frames_to_end / 5);
    // Forwards the arm is at a fifth of its way up, backwards four fifths.
    EXPECT_NEAR(Arm().y, std::string(c.trigger) == "up" ? 0.2F : 0.8F, 1e-4F);
    // Steps to one frame before the end; the single step after the check must then finish the
    // clip.
    Step(c.frames_to_end - c.frames_to_end / 5 - 1);
    EXPECT_TRUE(animator_->IsPlaying(c.trigger == std::string("up") ? "up2" : "down"));
    Step(1);
    EXPECT_FALSE(animator_->IsPlaying());
  }
  // The last case left the speed at 2 and played backwards, so scale, speed and state are all set
  // anew before the freeze is tried.
  engine().SetTimeScale(1);
  animator_->SetSpeed(0);
  animator_->SetTrigger("up");
  Step(10);
  // A frozen state still counts as playing, because it never reaches its end.
  EXPECT_TRUE(animator_->IsPlaying("up2"));
  EXPECT_FLOAT_EQ(Arm().y, 0.0F) << "speed 0 freezes the pose";
}

TEST_F(AnimatorTest, ALoopingStateWraps) {
  animator_->SetTrigger("attack");
  Step(36);  // 0.6 s into a 0.5 s loop
  EXPECT_TRUE(animator_->IsPlaying("attack"));
  // 0.6 s is one loop plus 0.1 s, and 0.1 / 0.5 = 0.2. The arm goes to z 2 over a loop, so it
  // stands at 0.4.
  EXPECT_NEAR(animator_->normalizedTime(), 0.2F, 1e-4F);
  EXPECT_NEAR(Arm().z, 0.4F, 1e-4F);
  // 1203 frames are 20.05 s, which is 40 whole loops and 0.05 s. Added to the earlier 0.1 s this
  // gives 0.15 / 0.5 = 0.3.
  Step(60 * 20 + 3);
  EXPECT_NEAR(animator_->normalizedTime(), 0.3F, 1e-3F) << "whole loops later the phase has not drifted";
}

TEST_F(AnimatorTest, ActiveTracksToggleChildren) {
  // Shown beforehand, so that the track's false key at time 0 has a visible effect on the first
  // frame.
  gun_->SetActive(true);
  animator_->SetTrigger("up");
  Step(1);
  EXPECT_FALSE(gun_->activeSelf());
  Step(13);  // 14/60 s
  EXPECT_FALSE(gun_->activeSelf());
  // The fifteenth frame lands on the key at 0.25 s, and a key applies from its own time onwards.
  Step(1);  // 0.25 s
  EXPECT_TRUE(gun_->activeSelf());
  animator_->SetTrigger("down");  // backwards: hidden again below 0.25 s
  // Playing backwards starts at 0.5 s, so 14 frames lead to about 0.267 s, still above the key.
  // Two more lead to about 0.233 s, below it; the frame on the key itself is not checked.
  Step(14);
  EXPECT_TRUE(gun_->activeSelf());
  Step(2);
  EXPECT_FALSE(gun_->activeSelf());
}

TEST_F(AnimatorTest, TriggersCanBeResetAndTheLastOneSetWins) {
  animator_->SetTrigger("up");
  // Both triggers are pending at the same update; the later call decides, whatever their order in
  // the controller.
  animator_->SetTrigger("attack");
  Step(1);
  EXPECT_EQ(animator_->currentStateName(), "attack");
  Step(1);
  EXPECT_EQ(animator_->currentStateName(), "attack") << "triggers are used up by the update";

  animator_->SetTrigger("up");
  animator_->SetTrigger("down");
  // Taking back the later trigger leaves the earlier one pending, so up still fires.
  animator_->ResetTrigger("down");
  Step(1);
  EXPECT_EQ(animator_->currentStateName(), "up2");

  animator_->SetTrigger("idle");
  // With its only pending trigger taken back, the update leaves the current state alone.
  animator_->ResetTrigger("idle");
  Step(1);
  EXPECT_EQ(animator_->currentStateName(), "up2");

  animator_->SetTrigger("up");  // the same state again starts over
  // 3 frames are 0.05 s of 0.5 s, so the arm is at 0.1. Continuing the earlier run would have put
  // it higher.
  Step(3);
  EXPECT_NEAR(Arm().y, 0.1F, 1e-4F);
}

TEST_F(AnimatorTest, AnUnknownTriggerWarnsAndChangesNothing) {
  Step(3);
  animator_->SetTrigger("jump");
  Step(3);
  EXPECT_EQ(animator_->currentStateName(), "idle");
  // Idle ran for all six frames, 0.1 s, so the unknown trigger neither stopped nor restarted it.
  EXPECT_NEAR(BodyX(), 0.1F, 1e-4F);
  EXPECT_TRUE(LogContains("Animator on \"player\": unknown trigger 'jump'"));

  Animator* bare = GameObject::Create("enemy")->AddComponent<Animator>();
  // The warning has its own wording when there is no controller, and the state name stays empty.
  bare->SetTrigger("idle");
  Step(1);
  EXPECT_TRUE(LogContains("Animator on \"enemy\": unknown trigger 'idle' (no controller)"));
  EXPECT_EQ(bare->currentStateName(), "");
}

TEST_F(AnimatorTest, AdvancesOnlyWhileEnabledAndLeavesTheHookWhenDisabledOrDestroyed) {
  // This baseline already includes the animator under test, so one less means that it has left the
  // hook.
  const size_t hooked = engine().onPostUpdate.Count();
  animator_->SetTrigger("up");
  Step(6);
  animator_->SetEnabled(false);
  EXPECT_EQ(engine().onPostUpdate.Count(), hooked - 1);
  animator_->SetTrigger("attack");  // set while disabled: waits for the first update after enable
  Step(6);
  // 0.2 is the height from the six frames before the disable; the six frames since have added
  // nothing.
  EXPECT_NEAR(Arm().y, 0.2F, 1e-4F) << "a disabled animator does not advance";

  player_->SetActive(false);
  // Enabling the component is not enough while its object is inactive. It joins the hook only when
  // both are active, which happens two lines further down.
  animator_->SetEnabled(true);
  EXPECT_EQ(engine().onPostUpdate.Count(), hooked - 1) << "an inactive object's animator stays off the hook";
  player_->SetActive(true);
  EXPECT_EQ(engine().onPostUpdate.Count(), hooked);
  EXPECT_EQ(animator_->currentStateName(), "idle") << "enable starts the default state over";
  Step(1);
  // The trigger set while disabled survived the restart into idle and is used up by the first
  // update.
  EXPECT_EQ(animator_->currentStateName(), "attack");

  GameObject::Destroy(player_);
  // The animator's connection is counted after a frame, by which time the destroyed object must
  // have left the hook.
  Step(1);
  EXPECT_EQ(engine().onPostUpdate.Count(), hooked - 1);
}

// Sets a trigger from its Update, as the game's state machines do.
class TriggerOnUpdate : public Component {
 public:
  void Update() override {
    // The counter passes 2 only once, so the trigger is set in the second frame and never again.
    if (++frames == 2) { GetAnimator()->SetTrigger("up"); }
  }
  // Searches the children as well, so the component also works when the animator sits below its
  // object.
  Animator* GetAnimator() const { return gameObject()->GetComponentInChildren<Animator>(); }
  int frames = 0;
};

TEST_F(AnimatorTest, ATriggerSetInUpdateStartsInTheSameFrame) {
  player_->AddComponent<TriggerOnUpdate>();
  Step(2);
  EXPECT_EQ(animator_->currentStateName(), "up2");
  // The trigger is set in the second frame's Update and taken up by the post-update of that same
  // frame, so up2 has advanced exactly one frame: (1/60) / 0.5 = 1/30.
  EXPECT_NEAR(animator_->normalizedTime(), 1.0F / 30.0F, 1e-4F);
}

TEST_F(AnimatorTest, MissingAndDestroyedChildrenAreSkipped) {
  auto controller = std::make_shared<AnimatorController>();
  // The first track names a child that does not exist and the second the gun, which is destroyed
  // later. The valid body track comes last, so it moves only if the earlier ones are skipped
  // without ending the pass.
  auto clip = std::make_shared<AnimationClip>(AnimationClip::Parse(R"({"name": "wave", "tracks": [
      {"path": "body/hand", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]},
      {"path": "gun", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]},
      {"path": "body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}]})",
                                                                   "wave.anim"));
  controller->AddClip(clip);
  controller->AddTrigger("wave", "wave");
  animator_->SetController(controller);
  Step(1);
  // The warning is there after one step, before the wave trigger has been set.
  EXPECT_EQ(LogCount("clip 'wave' animates 'body/hand', which is not a child of \"player\""), 1);
  // The gun is destroyed after the controller has been in use for a frame, and the steps that
  // follow let the destruction finish before the clip is triggered.
  GameObject::Destroy(gun_);
  Step(5);
  animator_->SetTrigger("wave");
  Step(30);
  // 30 frames are half of the 1 s clip, so the body has risen by 0.5.
  EXPECT_NEAR(body_->transform().localPosition().y, 0.5F, 1e-4F);
  EXPECT_EQ(LogCount("animates 'body/hand'"), 1) << "each missing path is reported once";
}

}  // namespace
}  // namespace eng::test
