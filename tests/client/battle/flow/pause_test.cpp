// The application's pause (focus lost, minimised) holds the battle: while it lasts no enemy
// fires, the player's health and the battle clock stand still; on resume the battle goes on.
#include "client/battle/flow/time_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/weapons/bullet_vo.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/engine.h"
#include "flow_test_support.h"

namespace {

class PauseTest : public flow_test::FlowTest {};

TEST_F(PauseTest, NoEnemyFiresWhileTheApplicationIsPausedAndTheBattleGoesOnAfter) {
  LoadStage(1);
  View().Show();
  Step(60 * 5);  // the enemies are out and firing
  const int fired_before = game::BulletVo::PeekNextUniqueId();
  ASSERT_GT(fired_before, 0) << "enemies fire in the first seconds";

  engine().SetApplicationPaused(true);
  const int fired = game::BulletVo::PeekNextUniqueId();
  const int hp = game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->curHp.Value();
  const int seconds = game::TimeManager::Inst()->timeCnt;
  Step(60 * 8);
  EXPECT_EQ(game::BulletVo::PeekNextUniqueId(), fired) << "enemies fired while paused";
  EXPECT_EQ(game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->curHp.Value(), hp);
  EXPECT_EQ(game::TimeManager::Inst()->timeCnt, seconds);
  EXPECT_GE(LogCount("TimeManager: paused at"), 1);

  engine().SetApplicationPaused(false);
  EXPECT_FLOAT_EQ(game::ScheduleManager::Inst()->timeScale(), 1.0F);
  Step(60 * 5);
  EXPECT_GT(game::BulletVo::PeekNextUniqueId(), fired) << "the battle goes on after the resume";
  EXPECT_GT(game::TimeManager::Inst()->timeCnt, seconds);
}

}  // namespace
