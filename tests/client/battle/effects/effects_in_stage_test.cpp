// Effects and coins in a real stage scene: they hang under the scene's Effects and Gold groups
// (no provider set), and a battle end returns the effects while the coins fly on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "client/battle/effects/battle_effect_center.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "effects_test_support.h"
#include "engine/core/game_object.h"
#include "engine/platform/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using game::EffectManager;
using game::ScenesManager;

// Plays one hit effect and one coin flight in a loaded stage, then ends the battle while the coins
// are still in the air. The test sets the player's level before asking for the scene, waits for
// the load, and only then fetches the group transforms. The message center carries both the battle
// end going out and the collected gold coming back.
class EffectsInStageTest : public effects_test::EffectsTest {
 protected:
  void SetUp() override {
    eng::Paths::SetPersistentDataPath(data_);  // the player record's save stays in the scratch folder
    EffectsTest::SetUp();
  }
  eng::test::TempDir temp_{"parapet-effects"};
  // Built from temp_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::filesystem::path data_ = temp_.root();
};

TEST_F(EffectsInStageTest, EffectsAndCoinsHangUnderTheScenesGroups) {
  game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(1));
  bool loaded = false;
  ScenesManager::Inst()->LoadScene([&] { loaded = true; });
  ASSERT_TRUE(RunUntil([&] { return loaded; }, 10));
  eng::Transform* effects = ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Effects);
  eng::Transform* gold = ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Gold);
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(gold, nullptr);

  const glm::vec3 hit{-995.0F, 1.2F, 8.0F};
  EffectManager::Inst()->PlayEffect("beHit", 1.0F, hit);
  int gold_sent = 0;
  game::MsgCenter::A(game::TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this, game::CallbackId::Token(this, 1),
                     [&](int value) { gold_sent += value; });
  auto flight = game::BattleEffectCenter::CreateGold(hit, {-1000.0F, 3.0F, 14.0F}, 5, 6);
  ASSERT_TRUE(RunUntil([&] { return effects->childCount() == 1 && flight->gos().size() == 5; }, 5));
  EXPECT_NEAR(glm::distance(effects->GetChild(0)->position(), hit), 0.0F, 1e-4F);
  EXPECT_EQ(gold->childCount(), 5);

  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{true});
  // Still reached as child 0: the returned effect is switched off where it hangs, neither
  // destroyed nor moved to another parent.
  EXPECT_FALSE(effects->GetChild(0)->gameObject()->activeSelf()) << "back in the pool";
  ASSERT_TRUE(RunUntil([&] { return gold_sent != 0; }, 120));
  // The wait stops at the first gold to arrive, so the full 6 must be in by then, although five
  // coins flew.
  EXPECT_EQ(gold_sent, 6);
}

}  // namespace
