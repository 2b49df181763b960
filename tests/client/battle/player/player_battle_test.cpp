// The player and the enemy bullets in a small battle world: the shipped stage scene, the shipped
// player, weapon and bullet prefabs and tables, and a stand-in for the HUD's no-touch answer.
// Touches go through the harness in screen pixels; time runs on the manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app_settings/global_self_settings.h"
#include "app_settings/global_settings.h"
#include "client/battle/player/player_input_controller.h"
#include "client/battle/player/player_shoot_com.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/bullet_generate_manager.h"
#include "client/battle/weapons/bullet_move_controller.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "tests/support/world_test_support.h"

namespace {

using game::AllNpcState;
using game::BulletGenerateManager;
using game::MsgArgs;
using game::MsgCenter;
using game::SelfBattlePlayerManager;
using game::TypeMsgIds;

constexpr glm::vec3 kScene{-1000.0F, 0.0F, 0.0F};  // scene-local points to world
constexpr glm::vec2 kTouch{320.0F, 700.0F};        // open screen, above the no-touch area
// Stand-in for the HUD's no-touch area: the lower part of the screen.
constexpr float kNoTouchTop = 260.0F;

class PlayerBattleTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    game::ProxyPlayer::Inst()->VOPlayer()->levelInfo.SetValue(std::make_shared<game::VOLevel>(1));
    bool loaded = false;
    game::ScenesManager::Inst()->LoadScene([&] { loaded = true; });
    ASSERT_TRUE(RunUntil([&] { return loaded; }, 20));
    MsgCenter::AG(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, this, game::CallbackId::Token(this, 1),
                  [](const glm::vec2& p) { return p.y <= kNoTouchTop; });
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, game::CallbackId::Token(this, 2), [this](bool isSucc) {
      battleEnds.push_back(isSucc);
      outcomeLog.push_back(isSucc ? "end true" : "end false");
    });
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_RESULT, this, game::CallbackId::Token(this, 3),
                 [this](bool isSucc) { outcomeLog.push_back(isSucc ? "result true" : "result false"); });
    MsgCenter::A(TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, this, game::CallbackId::Token(this, 4),
                 [this](bool show) { reloadShown.push_back(show); });
  }
  void TearDown() override {
    for (auto id : {TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, TypeMsgIds::GAME_BATTLE_END,
                    TypeMsgIds::GAME_BATTLE_RESULT, TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD}) {
      MsgCenter::R(id, this);
    }
  }

  SelfBattlePlayerManager* Mgr() { return SelfBattlePlayerManager::Inst(); }
  game::SelfPlayerVo* Vo() { return Mgr()->curSelfPlayerVo.get(); }
  AllNpcState State() { return Mgr()->stateMac ? Mgr()->stateMac->curState : AllNpcState::None; }
  int Rounds() { return Vo()->bulletCnt.Value(); }

  // InitPlayer and wait for the model, its weapon and the controller.
  void StartPlayer() {
    Mgr()->InitPlayer();
    ASSERT_TRUE(
        RunUntil([&] { return Mgr()->stateMac != nullptr && Vo()->weaponVo->GetSelfGo() != nullptr; }, 30));
    ASSERT_EQ(State(), AllNpcState::PlayerDownIdle);
    ASSERT_EQ(Rounds(), 30);
  }
  // Finger down at kTouch until the player stands in its attack state.
  void Stand() {
    TouchDown(kTouch.x, kTouch.y);
    ASSERT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerAttack; }, 60));
  }
  // Fires a bullet of row id from a scene-local point; waits for its model to arrive.
  std::shared_ptr<game::BulletVo> Fire(int row, const glm::vec3& local_start) {
    auto vo = BulletGenerateManager::Inst()->GeneratePrefab(row, kScene + local_start);
    EXPECT_NE(vo, nullptr);
    RunUntil([&] { return vo->GetSelfGo() != nullptr; }, 10);
    return vo;
  }

  std::vector<bool> battleEnds;
  std::vector<std::string> outcomeLog;  // GAME_BATTLE_RESULT and GAME_BATTLE_END in order
  std::vector<bool> reloadShown;
};

// [SECTION] player

TEST_F(PlayerBattleTest, HeldTouchRisesFiresOncePerCycleEmptiesTheMagazineThenDucksAndReloads) {
  StartPlayer();
  TouchDown(kTouch.x, kTouch.y);
  ASSERT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerUp; }, 4))
      << "an accepted touch raises the player";
  ASSERT_TRUE(RunUntil([&] { return Rounds() == 29; }, 10))
      << "the first shot follows the touch after its delay";
  // A shot per weapon cycle: 0.25 s of attackCd counted in 2-frame samples is 16 frames.
  const int before = Rounds();
  Step(16 * 5);
  EXPECT_EQ(before - Rounds(), 5);
  EXPECT_TRUE(Mgr()->IsNowCanAttak());
  ASSERT_TRUE(RunUntil([&] { return Rounds() == 0; }, 16 * 30));
  ASSERT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerDown; }, 20)) << "empty magazine: down";
  ASSERT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerChangeBullet; }, 30)) << "then reload";
  EXPECT_EQ(reloadShown, std::vector<bool>{true});
  ASSERT_TRUE(RunUntil([&] { return State() != AllNpcState::PlayerChangeBullet; }, 120));
  EXPECT_EQ(Rounds(), 30);
  EXPECT_EQ(reloadShown, (std::vector<bool>{true, false}));
  // The finger is still down: the next sample raises the player again.
  EXPECT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerUp; }, 20));
}

TEST_F(PlayerBattleTest, LiftingTheFingerBringsAnAttackingPlayerDownAndToRest) {
  StartPlayer();
  Stand();
  eng::Transform* flash = Vo()->weaponVo->GetSelfGo()->transform().Find("effect");
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->gameObject()->activeSelf()) << "muzzle flash while attacking";
  TouchUp();
  ASSERT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerDown; }, 3)) << "noticed within two frames";
  EXPECT_FALSE(Mgr()->IsNowCanAttak());
  EXPECT_FALSE(flash->gameObject()->activeSelf());
  EXPECT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerDownIdle; }, 30));
}

TEST_F(PlayerBattleTest, ReloadButtonGoesStraightToReloadingOnlyWithAMagazineToFill) {
  StartPlayer();
  Mgr()->PlayerChangeBullet();  // full magazine
  EXPECT_EQ(State(), AllNpcState::PlayerDownIdle);
  Stand();
  ASSERT_TRUE(RunUntil([&] { return Rounds() < 30; }, 20));
  Mgr()->PlayerChangeBullet();  // standing, not full: no down animation first
  EXPECT_EQ(State(), AllNpcState::PlayerChangeBullet);
  Step(30);
  Mgr()->PlayerChangeBullet();  // while reloading: the running reload is not restarted
  EXPECT_EQ(reloadShown, std::vector<bool>{true});
  // Started 30 frames earlier, the 1.5 s clip ends 60 frames from here.
  EXPECT_TRUE(RunUntil([&] { return State() != AllNpcState::PlayerChangeBullet; }, 62));
  EXPECT_EQ(Rounds(), 30);
}

TEST_F(PlayerBattleTest, TouchesInTheNoTouchAreaDoNothingUntilTheyLeaveIt) {
  StartPlayer();
  TouchDown(560.0F, 120.0F);  // where the reload button sits
  Step(40);
  EXPECT_EQ(State(), AllNpcState::PlayerDownIdle);
  EXPECT_EQ(Rounds(), 30);
  EXPECT_FALSE(Mgr()->IsNowCanAttak());
  TouchMove(kTouch.x, kTouch.y);  // the same finger slides out: tried again on the next sample
  EXPECT_TRUE(RunUntil([&] { return State() == AllNpcState::PlayerUp; }, 3));
}

TEST_F(PlayerBattleTest, DamageDownToZeroKillsOnceAndTheDeathClipEndsTheBattleAsLost) {
  StartPlayer();
  const game::BulletVo bullet(1);  // damage 8
  Mgr()->PlayerBeHit(bullet);
  EXPECT_EQ(Vo()->curHp.Value(), 300 - 8);
  Vo()->BeHit(1000);
  EXPECT_EQ(Vo()->curHp.Value(), 0);
  EXPECT_EQ(State(), AllNpcState::PlayerDeath);
  Mgr()->PlayerBeHit(bullet);  // further hits change nothing
  Vo()->BeHit(5);
  EXPECT_EQ(Vo()->curHp.Value(), 0);
  TouchDown(kTouch.x, kTouch.y);  // a dead player does not rise
  Step(10);
  EXPECT_EQ(State(), AllNpcState::PlayerDeath);
  EXPECT_TRUE(battleEnds.empty()) << "the battle ends when the death clip has played";
  ASSERT_TRUE(RunUntil([&] { return !battleEnds.empty(); }, 90));
  EXPECT_EQ(battleEnds, std::vector<bool>{false});
  EXPECT_EQ(outcomeLog, (std::vector<std::string>{"result false", "end false"}))
      << "the loss is announced (the HUD opens the fail panel on it) before the battle ends";
  Step(120);
  EXPECT_EQ(battleEnds.size(), 1U) << "death ends the battle once";
  EXPECT_EQ(Mgr()->curSelfPlayerVo, nullptr) << "the battle end takes the player down";
  EXPECT_EQ(Mgr()->GetInputController(), nullptr);
}

// A player prefab that does not load left a battle running without a player, never to end.
// The battle ends as lost, with an error naming the table row and the prefab.
TEST_F(PlayerBattleTest, APlayerThatCannotBeMadeEndsTheBattleWithAClearError) {
  AppSettings::GlobalSelfSettings::Get(1)->player_prefab = "player_missing";
  game::WeaponGenerateManager::Inst();  // made by the lobby in a game; its battle-end reset runs
  Mgr()->InitPlayer();
  ASSERT_TRUE(RunUntil([&] { return !battleEnds.empty(); }, 30));
  EXPECT_EQ(battleEnds, std::vector<bool>{false});
  EXPECT_EQ(outcomeLog, (std::vector<std::string>{"result false", "end false"})) << "announced as a loss";
  EXPECT_EQ(LogCount("The player cannot be made (global_self.k row 1: player_prefab 'player_missing': "), 1);
  EXPECT_TRUE(LogContains("Player/player_missing.prefab")) << "the cause names the file";
  Step(30);
  EXPECT_EQ(battleEnds.size(), 1U);
}

TEST_F(PlayerBattleTest, BattleEndReturnsThePlayerAndItsWeaponForTheNextBattle) {
  StartPlayer();
  eng::GameObject* model = Vo()->GetSelfGo();
  eng::GameObject* weapon = Vo()->weaponVo->GetSelfGo();
  EXPECT_EQ(weapon->name(), "0");
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs(true));
  EXPECT_FALSE(model->activeSelf());
  EXPECT_FALSE(weapon->activeSelf());
  EXPECT_TRUE(game::WeaponGenerateManager::Inst()->weaponVoDict.empty());
  StartPlayer();
  EXPECT_EQ(Vo()->GetSelfGo(), model);
  EXPECT_EQ(Vo()->weaponVo->GetSelfGo(), weapon);
  EXPECT_EQ(Vo()->weaponVo->uniqueId, 0) << "weapon ids restart with the battle";
  EXPECT_EQ(Vo()->curHp.Value(), 300);
}

TEST_F(PlayerBattleTest, ShotMarkerHidesAfterWholeSecondsOfItsShowTimeOrOnBattleDispose) {
  struct Case {
    float hideTime;
    int framesShown;  // -1: stays until GAME_BATTLE_DISPOSE
  };
  for (const Case c : {Case{0.9F, 0}, Case{1.5F, 60}, Case{5.0F, -1}}) {
    SCOPED_TRACE(c.hideTime);
    AppSettings::GlobalSettings::Get(1)->shoot_ui_hide_time = c.hideTime;
    game::PlayerShootCom marker;
    int recovered = 0;
    marker.recover = [&](game::PlayerShootCom*) { ++recovered; };
    marker.Init({100.0F, 200.0F});
    if (c.framesShown == 0) {
      EXPECT_EQ(recovered, 1) << "under a second: hidden at once";
      continue;
    }
    EXPECT_FALSE(marker.IsDispose());
    if (c.framesShown > 0) {
      Step(c.framesShown - 2);
      EXPECT_EQ(recovered, 0);
      Step(4);
    } else {
      Step(90);
      EXPECT_EQ(recovered, 0);
      MsgCenter::N(TypeMsgIds::GAME_BATTLE_DISPOSE);
    }
    EXPECT_EQ(recovered, 1);
    MsgCenter::N(TypeMsgIds::GAME_BATTLE_DISPOSE);  // disposed once only
    EXPECT_EQ(recovered, 1);
  }
}

// [SECTION] weapons and bullets

TEST_F(PlayerBattleTest, AWeaponModelTakesTheEffectStateAskedBeforeItArrivedAndGivesItsMuzzle) {
  game::WeaponVo weapon(2);
  EXPECT_EQ(weapon.GetBulletStartPos(), glm::vec3(0.0F)) << "no model yet";
  EXPECT_TRUE(LogContains("err:weapon selfgo null or hang_parent_path null"));
  weapon.ShowOrHideEffect(true);
  eng::GameObject* hand = eng::GameObject::Create("hand");
  hand->transform().SetPosition({3.0F, 1.0F, 2.0F});
  game::WeaponGenerateManager::Inst()->GenerateWeaponPrefab(weapon, hand->transform());
  ASSERT_TRUE(RunUntil([&] { return weapon.GetSelfGo() != nullptr; }, 10));
  eng::GameObject* go = weapon.GetSelfGo();
  EXPECT_EQ(go->transform().parent(), &hand->transform());
  EXPECT_TRUE(go->transform().Find("effect")->gameObject()->activeSelf());
  const glm::vec3 muzzle = go->transform().Find("muzzle")->position();
  EXPECT_EQ(weapon.GetBulletStartPos(), muzzle);
  EXPECT_NE(muzzle, hand->transform().position());
  EXPECT_EQ(game::WeaponGenerateManager::Inst()->GetVoBySceneObject(go), &weapon);
  weapon.Dispose();
  EXPECT_EQ(game::WeaponGenerateManager::Inst()->GetVoBySceneObject(go), nullptr);
}

TEST_F(PlayerBattleTest, AnExposedPlayerIsDamagedTheMomentTheEnemyFires) {
  StartPlayer();
  Stand();
  const int hp = Vo()->curHp.Value();
  auto vo = Fire(1, {2.5F, 1.3F, 10.0F});  // row 1: atk_area 0, damage 8
  ASSERT_NE(vo->GetSelfGo(), nullptr);
  EXPECT_EQ(Vo()->curHp.Value(), hp - 8) << "damage at launch";
  EXPECT_LT(vo->GetSelfGo()->transform().position().x, kScene.x + 5.0F)
      << "the bullet is still near the enemy";
  // It flies until it passes the player, then goes back to its pool.
  ASSERT_TRUE(RunUntil([&] { return BulletGenerateManager::Inst()->voDict.empty(); }, 60));
  EXPECT_EQ(BulletGenerateManager::Inst()->goPool->CountInactive("bullet_rifle"), 1U);
  EXPECT_EQ(Vo()->curHp.Value(), hp - 8);
}

TEST_F(PlayerBattleTest, AWallOnTheRayStopsThePlayerTest) {
  StartPlayer();
  struct Case {
    const char* what;
    bool stand;
    glm::vec3 start;
    bool atWall;
  };
  const Case cases[] = {
      {"hidden player: aimed at its feet, behind cover", false, {2.5F, 1.3F, 9.0F}, true},
      // Between the two cover walls: the ray ends at the feet, below the body's collider.
      {"hidden player, through the gap in the cover", false, {2.0F, 1.3F, 10.0F}, false},
      {"exposed player, a low shot close to the cover", true, {10.0F, 0.3F, 9.0F}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stand) { Stand(); }
    const int hp = Vo()->curHp.Value();
    auto vo = Fire(1, c.start);
    ASSERT_NE(vo->GetSelfGo(), nullptr);
    auto* mover = vo->GetSelfGo()->GetComponent<game::BulletMoveController>();
    EXPECT_TRUE(mover->isUpdate);
    if (c.atWall) { EXPECT_LT(mover->max_x, kScene.x + 12.0F) << "the flight ends at the wall"; }
    EXPECT_EQ(Vo()->curHp.Value(), hp);
    ASSERT_TRUE(RunUntil([&] { return BulletGenerateManager::Inst()->voDict.empty(); }, 90));
    EXPECT_EQ(Vo()->curHp.Value(), hp);
  }
}

TEST_F(PlayerBattleTest, AWallStopsTheShotWhereTheLineThroughItsImpactPointGoesOnToThePlayer) {
  StartPlayer();
  Stand();
  // A wall across the line of fire whose one impact point lies on that line: the bullet
  // re-aimed at it would still fly on into the exposed player. The wall must end the shot.
  eng::GameObject* player = Vo()->GetSelfGo();
  const eng::Transform* aim = player->transform().Find("enemyAtkPos");
  ASSERT_NE(aim, nullptr);
  const glm::vec3 start = kScene + glm::vec3(2.5F, 1.3F, 10.0F);
  const glm::vec3 target = aim->position();  // row 1 aims without spread (atk_area 0)
  const float wall_x = kScene.x + 7.0F;
  const glm::vec3 on_line = start + (target - start) * ((wall_x - start.x) / (target.x - start.x));
  eng::GameObject* wall = world().Create("wall");
  wall->SetLayer(eng::Layers::NameToLayer("Walls"));
  wall->transform().SetPosition({wall_x + 0.25F, 1.0F, on_line.z});
  wall->AddComponent<eng::BoxCollider>()->SetSize({0.5F, 2.0F, 4.0F});
  eng::GameObject* impact = world().Create("impact");
  impact->transform().SetParent(&wall->transform(), false);
  impact->transform().SetPosition(on_line);
  eng::Physics::SyncTransforms();

  const int hp = Vo()->curHp.Value();
  auto vo = Fire(1, start - kScene);
  ASSERT_NE(vo->GetSelfGo(), nullptr);
  auto* mover = vo->GetSelfGo()->GetComponent<game::BulletMoveController>();
  EXPECT_NEAR(mover->max_x, on_line.x, 1e-3F) << "the flight ends at the impact point";
  EXPECT_EQ(Vo()->curHp.Value(), hp) << "a wall between them keeps the player's health";
  ASSERT_TRUE(RunUntil([&] { return BulletGenerateManager::Inst()->voDict.empty(); }, 90));
  EXPECT_EQ(Vo()->curHp.Value(), hp);
}

TEST_F(PlayerBattleTest, ABulletHeadingAwayFliesUntilTheBattleEnds) {
  StartPlayer();
  auto vo = Fire(2, {5.0F, 1.0F, 10.0F});
  eng::GameObject* go = vo->GetSelfGo();
  ASSERT_NE(go, nullptr);
  auto* mover = go->GetComponent<game::BulletMoveController>();
  const glm::vec3 dir = mover->StartMove(vo, kScene + glm::vec3(0.0F, 1.0F, 10.0F));
  EXPECT_LE(dir.x, 0.0F);
  Step(300);
  EXPECT_TRUE(mover->isUpdate);
  EXPECT_EQ(BulletGenerateManager::Inst()->voDict.size(), 1U);
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs(true));
  EXPECT_TRUE(BulletGenerateManager::Inst()->voDict.empty());
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(mover->isUpdate);
  EXPECT_EQ(BulletGenerateManager::Inst()->goPool->CountInactive("bullet_pistol"), 1U);
}

TEST_F(PlayerBattleTest, BulletIdsRestartAfterABattleAndBulletObjectsAreReused) {
  StartPlayer();
  BulletGenerateManager* bullets = BulletGenerateManager::Inst();
  auto a = bullets->GeneratePrefab(2, kScene + glm::vec3(3.0F, 1.2F, 10.0F));
  auto b = bullets->GeneratePrefab(2, kScene + glm::vec3(3.0F, 1.2F, 11.0F));
  EXPECT_EQ(a->uniqueId, 0);
  EXPECT_EQ(b->uniqueId, 1);
  ASSERT_TRUE(RunUntil([&] { return bullets->voDict.size() == 2; }, 10));
  std::vector<eng::GameObject*> first{a->GetSelfGo(), b->GetSelfGo()};
  EXPECT_EQ(first[0]->name(), "0");
  EXPECT_EQ(bullets->GetVoBySceneObject(first[1]), b.get());
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs(false));
  StartPlayer();
  auto c = bullets->GeneratePrefab(2, kScene + glm::vec3(3.0F, 1.2F, 10.0F));
  EXPECT_EQ(c->uniqueId, 0);
  ASSERT_NE(c->GetSelfGo(), nullptr) << "a pooled object is handed out at once";
  EXPECT_NE(std::find(first.begin(), first.end(), c->GetSelfGo()), first.end());
  EXPECT_TRUE(c->GetSelfGo()->activeSelf());
}

TEST_F(PlayerBattleTest, AShotWithNoPlayerToAimAtIsNotLaunchedAndItsBulletGoesBack) {
  auto vo = Fire(2, {3.0F, 1.2F, 10.0F});  // no player model in the scene
  EXPECT_TRUE(BulletGenerateManager::Inst()->voDict.empty());
  EXPECT_EQ(BulletGenerateManager::Inst()->goPool->CountInactive("bullet_pistol"), 1U);
  EXPECT_TRUE(LogContains("not launched"));
}

}  // namespace
