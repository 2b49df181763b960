// Pooled battle effects on the real effect prefabs: shown at their point for their time and
// returned, delayed ones appearing after their delay, everything still out returned when the
// battle ends, and the cases that show nothing or keep an object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/battle/effects/effect_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "effects_test_support.h"
#include "engine/core/game_object.h"
#include "engine/render/particle_burst.h"

namespace {

using game::EffectManager;
using game::MsgArgs;
using game::MsgCenter;
using game::TypeMsgIds;

// Plays pooled effects through the shared manager and follows each from request to display, return
// and reuse. The fixture hands the manager a group object as the parent for effects, so tests find
// shown, delayed and pooled objects among that group's children and tell them apart by their
// active flag. A first request needs a few frames to deliver its instance, while a pooled one is
// served within the call. Timers are counted in frames at 60 a second, and the battle end message
// clears what the manager still tracks or awaits.
class EffectManagerTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    group_ = world().Create("[Effects]");
    // The group is away from the origin so that mixing up local and world positions shows: an
    // effect wrongly placed at local (-995, 1, 8) would end up near x = -1995.
    group_->transform().SetPosition({-1000.0F, 0.0F, 0.0F});
    manager()->SetGo3DParentProvider([this](game::Go3DType type) {
      return type == game::Go3DType::Effects ? &group_->transform() : nullptr;
    });
  }
  static EffectManager* manager() { return EffectManager::Inst(); }
  // Active effect objects named name under the effect group.
  std::vector<eng::GameObject*> Shown(const std::string& name) const {
    // Hidden children are left out, so an empty result means that nothing is visible, not that the
    // objects are gone: pooled ones and those waiting for a delay remain under the group.
    std::vector<eng::GameObject*> out;
    for (eng::Transform* child : group_->transform().children()) {
      if (child->gameObject()->name() == name && child->gameObject()->activeSelf()) {
        out.push_back(child->gameObject());
      }
    }
    return out;
  }
  eng::GameObject* group_ = nullptr;
};

TEST_F(EffectManagerTest, AnEffectIsShownAtItsPointForItsTimeThenPooled) {
  const glm::vec3 at{-995.0F, 1.0F, 8.0F};
  manager()->PlayEffect("beHit", 1.0F, at);
  ASSERT_GE(FramesUntil([&] { return Shown("beHit").size() == 1; }, 5), 0) << "loaded and delivered";
  eng::GameObject* go = Shown("beHit")[0];
  EXPECT_NEAR(glm::distance(go->transform().position(), at), 0.0F, 1e-4F);
  EXPECT_EQ(go->transform().localScale(), glm::vec3(1.0F));
  const auto* burst = go->GetComponentInChildren<eng::ParticleBurst>();
  ASSERT_NE(burst, nullptr);
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_NEAR(glm::distance(burst->particles().front().position, at), 0.0F, 0.1F)
      << "the burst starts from the effect's point, not from where the instance was made";

  // One second is 60 frames; a frame either way is allowed for where the timer falls within a
  // frame.
  const int frames = FramesUntil([&] { return Shown("beHit").empty(); }, 120);
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 61);
  EXPECT_EQ(manager()->PooledCount("beHit"), 1U);

  manager()->PlayEffect("beHit", 1.0F, at);  // the pooled object comes back at once
  EXPECT_EQ(Shown("beHit").size(), 1U);
  EXPECT_EQ(Shown("beHit")[0], go);
}

TEST_F(EffectManagerTest, AnExplosionsFireballGrowsThenFadesAndReplaysFromThePool) {
  // The second round gets the object pooled by the first, so it passes only if the grow and fade
  // clip starts again from its beginning.
  for (int round = 0; round < 2; ++round) {
    manager()->PlayEffect("explosion_small", 1.0F, {-993.0F, 0.0F, 7.0F});
    ASSERT_GE(FramesUntil([&] { return Shown("explosion_small").size() == 1; }, 5), 0) << round;
    eng::Transform* fireball = Shown("explosion_small")[0]->transform().Find("fireball");
    ASSERT_NE(fireball, nullptr);
    float largest = 0.0F;
    for (int i = 0; i < 60; ++i) {
      // The scale is read before each step, so the check after the loop sees the state one frame
      // later than the last value taken here.
      largest = std::max(largest, fireball->localScale().x);
      Step(1);
    }
    EXPECT_GT(largest, 1.5F) << round;
    EXPECT_LT(fireball->localScale().x, 0.05F) << "gone by the end of its clip, round " << round;
    ASSERT_GE(FramesUntil([&] { return Shown("explosion_small").empty(); }, 5), 0);
  }
}

TEST_F(EffectManagerTest, ADelayedEffectAppearsAfterItsDelayAndHidesAfterDelayPlusTime) {
  manager()->PlayEffectDelayTime("explosion_small", 0.5F, {-993.0F, 0.0F, 7.0F}, 0.5F, false,
                                 {0.0F, 90.0F, 0.0F});
  // Counts children rather than shown effects, because the instance arrives inactive and stays so
  // until its delay is over.
  int arrived = FramesUntil([&] { return group_->transform().childCount() == 1; }, 5);
  ASSERT_GE(arrived, 0);
  eng::GameObject* go = group_->transform().GetChild(0)->gameObject();
  EXPECT_FALSE(go->activeSelf()) << "waits for its delay";
  EXPECT_NEAR(go->transform().localEulerAngles().y, 90.0F, 1e-3F);
  const int appear = FramesUntil([&] { return go->activeSelf(); }, 60);
  EXPECT_GE(appear, 29);
  EXPECT_LE(appear, 31);
  // Counted from the moment it appeared: 0.5 s of delay and 0.5 s of display are about 30 frames
  // each, so it hides about 60 frames after arriving.
  const int hide = FramesUntil([&] { return !go->activeSelf(); }, 60);
  EXPECT_GE(hide, 29);
  EXPECT_LE(hide, 31);
  EXPECT_EQ(manager()->PooledCount("explosion_small"), 1U);
}

// Sets up four situations for one battle end: a hide timer still running, an effect marked for
// return, one with neither, and one whose instance has not arrived yet.
TEST_F(EffectManagerTest, BattleEndReturnsWhatIsStillOutAndDropsPendingWork) {
  manager()->PlayEffect("beHit", 5.0F, {-995.0F, 1.0F, 8.0F});  // hide timer pending
  manager()->PlayEffectDelayTime("explosion_big", 0.0F, {-993.0F, 0.0F, 7.0F}, 0.0F, true,
                                 {});  // battle-end return
  manager()->PlayEffectDelayTime("hitEmpty", 0.0F, {-990.0F, 0.0F, 7.0F}, 0.0F, false, {});  // kept for good
  ASSERT_GE(FramesUntil([&] { return group_->transform().childCount() == 3; }, 5), 0);
  // No frame may pass between this request and the battle end, or the instance would arrive and
  // the pending case would not be tested.
  manager()->PlayEffect("hitEmpty", 1.0F, {0.0F, 0.0F, 0.0F});  // its instance is still on the way

  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{true});
  EXPECT_TRUE(Shown("beHit").empty())
      << "a shown effect does not stay in the scene once its timer is dropped";
  EXPECT_TRUE(Shown("explosion_big").empty());
  EXPECT_EQ(Shown("hitEmpty").size(), 1U) << "no hide time and no battle-end return: it stays";
  EXPECT_EQ(manager()->PooledCount("beHit"), 1U);
  EXPECT_EQ(manager()->PooledCount("explosion_big"), 1U);
  // Both lists must be empty, or the next battle would act on leftovers from this one.
  EXPECT_EQ(manager()->TrackedCount(), 0U);
  EXPECT_EQ(manager()->PendingCount(), 0U);

  // Gives the late instance time to arrive. It cannot be cancelled on its way, so it has to be
  // pooled unseen.
  Step(10);
  EXPECT_EQ(Shown("hitEmpty").size(), 1U) << "the dropped delivery placed nothing";
  EXPECT_EQ(manager()->PooledCount("hitEmpty"), 1U) << "its instance, made anyway, went to the pool";
  for (eng::GameObject* root : world().Roots()) {
    EXPECT_FALSE(root->name() == "hitEmpty" && root->activeSelf()) << "no instance left at the root";
  }

  // The next battle reuses the pooled objects instead of growing the scene.
  const int before = group_->transform().childCount();
  // The hidden beHit object never left the group, so reusing it keeps the child count; a fresh
  // instance would raise it by one.
  manager()->PlayEffect("beHit", 1.0F, {-995.0F, 1.0F, 8.0F});
  EXPECT_EQ(group_->transform().childCount(), before);
  EXPECT_EQ(Shown("beHit").size(), 1U);
}

TEST_F(EffectManagerTest, TrackedEffectWithoutHideTimeStaysUntilBattleEnd) {
  manager()->PlayEffectDelayTime("explosion_big", 0.0F, {-993.0F, 0.0F, 7.0F}, 0.0F, true, {});
  ASSERT_GE(FramesUntil([&] { return Shown("explosion_big").size() == 1; }, 5), 0);
  // Ten seconds of frames show that a hide time of 0 means no timer at all, not hiding at once.
  Step(600);
  EXPECT_EQ(Shown("explosion_big").size(), 1U);
  // The flag is false here and true in the other battle end tests; tracked effects are returned
  // either way.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{false});
  EXPECT_TRUE(Shown("explosion_big").empty());
}

TEST_F(EffectManagerTest, EmptyNamesShowNothingAndADestroyedEffectIsLeftToItsFate) {
  manager()->PlayEffect("", 1.0F, {});
  manager()->PlayEffectDelayTime("", 1.0F, {}, 0.0F, true, {});
  // An empty name must stop before a request is made, so that nothing is left pending.
  manager()->PreLoadEffect("");
  Step(3);
  EXPECT_EQ(group_->transform().childCount(), 0);
  EXPECT_EQ(manager()->PendingCount(), 0U);

  manager()->PlayEffect("beHit", 0.5F, {-995.0F, 1.0F, 8.0F});
  ASSERT_GE(FramesUntil([&] { return Shown("beHit").size() == 1; }, 5), 0);
  // The object is destroyed behind the manager's back while its 0.5 s timer is running. The timer
  // is due after about 30 frames, well inside the 60 below.
  eng::GameObject::Destroy(Shown("beHit")[0]);
  Step(60);  // the hide timer finds no object
  EXPECT_EQ(manager()->PooledCount("beHit"), 0U);
  // Battle end is the second path that could return the object; it must not put a destroyed one in
  // the pool either.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{true});
  EXPECT_EQ(manager()->PooledCount("beHit"), 0U);
}

TEST_F(EffectManagerTest, AMissingEffectIsLoggedAndPreloadAsksOncePerBattle) {
  manager()->PlayEffect("no_such_effect", 1.0F, {});
  Step(3);
  EXPECT_TRUE(LogContains("no_such_effect"));
  EXPECT_EQ(group_->transform().childCount(), 0);

  manager()->PreLoadEffect("explosion_small");
  // Repeating a preload is allowed and leaves the name marked.
  manager()->PreLoadEffect("explosion_small");
  EXPECT_TRUE(manager()->IsPreloaded("explosion_small"));
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{true});
  // The mark lasts for one battle only, so the next battle can ask for the effect again.
  EXPECT_FALSE(manager()->IsPreloaded("explosion_small"));
}

}  // namespace
