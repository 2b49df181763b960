// Enemy damage, kills and removal: the player's bullet damage with criticals, a dying enemy
// ignoring hits, the kill count, gold flights, the 2 s removal, placement from the stage row
// (rows too short for their enemies) and the battle-end clear with ids restarting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/battle/enemies/enemy_generate_manager.h"
#include "tests/client/battle/enemies/enemies_test_support.h"

namespace {

using enemies_test::BattleTest;
using enemies_test::EnemyRow;
using enemies_test::LoadTable;
using game::AllNpcState;

// Calls BeHit and BeBombed on spawned enemy records, or starts the stage's enemies through their
// manager, and compares the outcome with the kills, deaths and golds lists of the base fixture.
// Damage and kill counts are checked straight after the call, while removal and gold need frames
// and are awaited with a limit. Small settings rows are loaded first, so the 60 hit points and 25
// gold of enemy 900 recur in the expected values.
class EnemyDamageTest : public BattleTest {
 protected:
  // The player's rifle (weapon 1) with its critical chance, firing bullet 1 of damage.
  static void PlayerGun(float crit_prob, int damage) {
    // The critical chance is the last column of the rifle row, and std::to_string writes 1.0F as
    // 1.000000. The pistol row keeps a chance of 0.
    LoadTable<AppSettings::WeaponSettings>(enemies_test::kWeaponHead,
                                           "1\tweapon_rifle\t1\t0.25\t30\tmuzzle\t1\t0#0#0\t" +
                                               std::to_string(crit_prob) +
                                               "\n2\tweapon_pistol\t2\t1.1\t6\tmuzzle\t1\t0#0#0\t0\n");
    LoadTable<AppSettings::BulletSettings>(
        enemies_test::kBulletHead,
        "1\tbullet_rifle\t" + std::to_string(damage) + "\tr\t1\t60\t0\n2\tbullet_pistol\t3\tp\t1\t28\t0\n");
  }
  void SetUp() override {
    BattleTest::SetUp();
    // Idle for ever: nothing fires back while the cases run.
    LoadTable<AppSettings::EnemySettings>(enemies_test::kEnemyHead,
                                          EnemyRow(900, 60, "4", 1, "", "", "100", "", "", 25));
  }
};

TEST_F(EnemyDamageTest, ShotsTakeTheBulletsDamageAndCriticalsOneAndAHalfTimesRoundedDown) {
  struct Case {
    float crit_prob;
    int damage;
    int want_hp;
  };
  StartPlayer();
  // Chances of 1 and 0 take the luck out. With a critical, 5 gives 7.5 and so 7, 7 gives 10.5 and
  // so 10, and 1 gives 1.5 and so 1; without one, 5 stays 5.
  for (const Case c :
       {Case{1.0F, 5, 60 - 7}, Case{0.0F, 5, 60 - 5}, Case{1.0F, 7, 60 - 10}, Case{1.0F, 1, 60 - 1}}) {
    SCOPED_TRACE(testing::Message() << "crit " << c.crit_prob << " damage " << c.damage);
    PlayerGun(c.crit_prob, c.damage);
    // A new enemy for each case starts from 60, so losses do not add up. The player is not
    // restarted, so the reloaded gun rows have to take effect on one already in play.
    game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
    vo->BeHit(vo->GetSelfGo()->transform().position());
    EXPECT_EQ(vo->curHp, c.want_hp);
    EXPECT_FALSE(vo->GetIsDeath());
  }
  EXPECT_TRUE(kills.empty());
}

TEST_F(EnemyDamageTest, KillCountsOnceSendsGoldAndRemovesTheEnemyTwoSecondsLater) {
  StartPlayer();
  PlayerGun(0.0F, 100);
  game::EnemyVo* vo = Spawn(900, {5.5F, -0.04F, 10.0F});
  // The id and model are saved now because the record leaves the dictionary later, and the checks
  // after that must not go through vo.
  const int id = vo->GetUniqueId();
  eng::GameObject* model = vo->GetSelfGo();
  vo->BeHit(model->transform().position());
  // 100 damage against 60 hit points leaves 0, not -40.
  EXPECT_EQ(vo->curHp, 0);
  // The message carries the running number of kills, not the enemy's id.
  EXPECT_EQ(kills, std::vector<int>{1});
  EXPECT_EQ(Controller(vo)->curState, AllNpcState::EnemyDeath);
  EXPECT_TRUE(vo->GetIsDeath());
  // A dying enemy: hits do nothing, a blast only shakes the camera.
  vo->BeHit(model->transform().position());
  vo->BeBombed();
  EXPECT_EQ(kills, std::vector<int>{1});
  EXPECT_EQ(game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->hasKillNum, 1);
  // At 60 frames a second, 115 frames are about 1.92 s, just short of the 2 s; the 10 frames
  // allowed next reach past frame 120.
  Step(115);
  EXPECT_TRUE(deaths.empty()) << "the body stays 2 s";
  ASSERT_TRUE(RunUntil([&] { return !deaths.empty(); }, 10));
  EXPECT_EQ(deaths, std::vector<int>{id});
  EXPECT_EQ(Enemies()->GetStateController(id), nullptr);
  EXPECT_TRUE(Enemies()->enemiesVoDict.empty());
  EXPECT_FALSE(model->activeSelf()) << "the model went back to its pool";
  ASSERT_TRUE(RunUntil([&] { return !golds.empty(); }, 180));
  EXPECT_EQ(golds, std::vector<int>{25});
}

TEST_F(EnemyDamageTest, TwoKillsInOneFrameSendConsecutiveCountsAndTwoGoldFlights) {
  StartPlayer();
  game::EnemyVo* a = Spawn(900, {5.5F, -0.04F, 7.0F});
  game::EnemyVo* b = Spawn(900, {5.5F, -0.04F, 13.0F});
  // No Step lies between the two blasts, so both kills fall in the same frame.
  a->BeBombed();
  b->BeBombed();
  EXPECT_EQ(kills, (std::vector<int>{1, 2}));
  ASSERT_TRUE(RunUntil([&] { return golds.size() == 2; }, 180));
  EXPECT_EQ(golds, (std::vector<int>{25, 25}));
}

TEST_F(EnemyDamageTest, StageRowTooShortForItsEnemiesSkipsThoseEnemiesWithTheRowLogged) {
  // Four ids meet three positions. Index 1 cannot be parsed and index 3 has no entry, which leaves
  // the enemies at indexes 0 and 2.
  LoadTable<AppSettings::StageSettings>(
      enemies_test::kStageHead,
      "1\tstage_courtyard\t900,900,900,900\t5.5#7,far#13,8.5#4.5\t13#10\t\t3\t16.5,3,10\t14.4,2.2,10.7\t\n");
  Enemies()->InitEnemies();
  ASSERT_TRUE(RunUntil([&] { return Enemies()->enemiesVoDict.size() == 2; }, 30));
  // Five more frames give a late third enemy the chance to show itself.
  Step(5);
  EXPECT_EQ(Enemies()->enemiesVoDict.size(), 2U);
  EXPECT_TRUE(LogContains("stage.k row 1: enemy_posArr[1] 'far#13' is not a position"));
  EXPECT_TRUE(
      LogContains("stage.k row 1: enemy_posArr has 3 entries for 4 enemy_ids; enemy 3 (900) skipped"));
  EXPECT_EQ(Enemies()->enemiesVoDict.begin()->second->GetSelfGo()->transform().localPosition(),
            glm::vec3(5.5F, -0.04F, 7.0F));
}

TEST_F(EnemyDamageTest, BattleEndReturnsEveryEnemyAndTheNextBattleStartsAgainFromIdOne) {
  AppSettings::EnemySettings::Shared().ReloadAll();  // the shipped rows of stage 1
  Enemies()->InitEnemies();                          // stage 1: four enemies
  ASSERT_TRUE(RunUntil([&] { return Enemies()->enemiesStateControllerDict.size() == 4; }, 30));
  // Gathered before the battle ends, since the clear empties the dictionary these come from.
  std::vector<eng::GameObject*> models;
  for (const auto& [id, vo] : Enemies()->enemiesVoDict) {
    eng::GameObject* go = vo->GetSelfGo();
    EXPECT_EQ(go->name(), std::to_string(id));
    EXPECT_EQ(Enemies()->GetEnemyVoBySceneObject(go), vo.get());
    models.push_back(go);
  }
  EXPECT_EQ(Enemies()->enemiesVoDict.begin()->first, 1);
  // No frame is stepped before the checks, so the clear has to finish inside this call.
  game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_END, game::MsgArgs(false));
  EXPECT_TRUE(Enemies()->enemiesVoDict.empty());
  EXPECT_TRUE(Enemies()->enemiesStateControllerDict.empty());
  for (eng::GameObject* go : models) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(Enemies()->GetEnemyVoBySceneObject(go), nullptr) << "an inactive object names no record";
  }
  Enemies()->InitEnemies();
  ASSERT_TRUE(RunUntil([&] { return Enemies()->enemiesStateControllerDict.size() == 4; }, 30));
  std::vector<int> ids;
  for (const auto& [id, vo] : Enemies()->enemiesVoDict) { ids.push_back(id); }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  for (eng::GameObject* go : models) { EXPECT_TRUE(go->activeSelf()) << "models come back from the pool"; }
}

}  // namespace
