// The battle HUD over the shipped "Common" package in the first stage's scene: its texts follow
// the player's record, the win opens the success panel 60 frames after the target is reached
// (and only once per battle), hiding the view drops pending wins, enemy health bars are mapped
// and pooled per enemy, and gold arrival plays the two gold transitions.
#include <memory>
#include <string>
#include <vector>

#include "app_settings/global_self_settings.h"
#include "app_settings/stage_settings.h"
#include "app_settings/weapon_settings.h"
#include "client/battle/enemies/enemy_blood_com.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/core/msg_args.h"
#include "client/ui/battle/panel_battle_result_fail.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/global_helper.h"
#include "client/utils/pos_helper.h"
#include "flow_test_support.h"

namespace {

using game::MsgArgs;
using game::MsgCenter;
using game::TypeMsgIds;
using game::ViewBattle;

class ViewBattleTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    if (HasFatalFailure()) { return; }
    LoadStage(1);
  }
  AppSettings::StageSetting& Stage1() { return *AppSettings::StageSettings::Get(1); }
  game::SelfPlayerVo& PlayerVo() { return *game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo; }
  bool SuccOpen() { return game::GlobalHelper::IsPanelOpen<game::PanelBattleResultSucc>(); }
  bool FailOpen() { return game::GlobalHelper::IsPanelOpen<game::PanelBattleResultFail>(); }
};

TEST_F(ViewBattleTest, TextsFollowThePlayersRecord) {
  AppSettings::GlobalSelfSettings::Get(1)->hp = 140;
  const int weapon_id = AppSettings::GlobalSelfSettings::Get(1)->weapon_id;
  AppSettings::WeaponSettings::Get(weapon_id)->bullet_cnt = 30;
  Stage1().target_enemy_num = 10;
  View().Show();
  const auto& ui = *View().UI();

  PlayerVo().curHp.SetValue(35);
  EXPECT_EQ(ui.b_txt_hp->text(), "35");
  EXPECT_DOUBLE_EQ(ui.b_prg_hp->value(), 25.0);

  PlayerVo().bulletCnt.SetValue(5);
  EXPECT_EQ(ui.b_txt_bullet->text(), "5/30");

  PlayerVo().hasKillNum = 3;
  MsgCenter::N(TypeMsgIds::UI_TARGET_REFRESH);
  EXPECT_EQ(ui.b_txt_target->text(), "3/10");
  EXPECT_EQ(ui.b_txt_stage->text(), "STAGE 1");

  Player().gold.SetValue(1234);
  EXPECT_EQ(ui.b_txt_gold->text(), "1234");

  MsgCenter::N(TypeMsgIds::BATTLE_ENEMY_BE_KILL, MsgArgs{2});
  EXPECT_TRUE(ui.b_com_kill->visible());
  EXPECT_EQ(ui.b_com_kill->b_txt_killNum->text(), "KILL 2");

  MsgCenter::N(TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, MsgArgs{true});
  EXPECT_TRUE(ui.b_com_reload->visible());
  MsgCenter::N(TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, MsgArgs{false});
  EXPECT_FALSE(ui.b_com_reload->visible());

  // A hidden view no longer writes into its texts.
  View().Hide();
  Player().gold.SetValue(7);
  EXPECT_EQ(ui.b_txt_gold->text(), "1234");
}

TEST_F(ViewBattleTest, TargetZeroWinsSixtyFramesAfterTheShowOnce) {
  Stage1().target_enemy_num = 0;
  CountBattleEnds();
  View().Show();
  // A second refresh that also finds the target reached starts a second delayed win.
  MsgCenter::N(TypeMsgIds::UI_TARGET_REFRESH);
  Step(59);
  EXPECT_FALSE(SuccOpen());
  EXPECT_EQ(wins_, 0);
  Step(1);
  EXPECT_TRUE(SuccOpen());
  EXPECT_EQ(wins_, 1);
  Step(5);
  EXPECT_EQ(wins_, 1) << "the second delayed win neither ends the battle again nor opens a panel";
  EXPECT_EQ(losses_, 0);
  EXPECT_FALSE(FailOpen());
}

TEST_F(ViewBattleTest, HidingWithinTheWaitCancelsEveryPendingWin) {
  Stage1().target_enemy_num = 0;
  CountBattleEnds();
  View().Show();
  MsgCenter::N(TypeMsgIds::UI_TARGET_REFRESH);
  Step(30);
  View().Hide();
  Step(60);
  EXPECT_EQ(wins_, 0);
  EXPECT_FALSE(SuccOpen());
}

TEST_F(ViewBattleTest, ALossDuringTheWaitStandsAndTheWinIsDropped) {
  Stage1().target_enemy_num = 0;
  CountBattleEnds();
  View().Show();
  Step(10);
  // The player's death state raises the loss itself.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{false});
  EXPECT_TRUE(game::BattleEnd::IsEnded());
  EXPECT_FALSE(game::BattleEnd::End(false)) << "a second outcome is dropped";
  Step(60);
  EXPECT_EQ(losses_, 1);
  EXPECT_EQ(wins_, 0);
  EXPECT_FALSE(SuccOpen());
  EXPECT_FALSE(FailOpen()) << "the guard opened nothing for the dropped outcome";
}

TEST_F(ViewBattleTest, ThePlayersDeathDuringTheWaitOpensNoSecondPanel) {
  Stage1().target_enemy_num = 0;
  CountBattleEnds();
  View().Show();
  auto* pm = game::SelfBattlePlayerManager::Inst();
  ASSERT_TRUE(RunUntil([&] { return pm->stateMac != nullptr; }, 30)) << "the player's model arrives";
  PlayerVo().BeHit(PlayerVo().GetTotalHP());  // dies now; the win is due first
  ASSERT_EQ(pm->stateMac->curState, game::AllNpcState::PlayerDeath);
  Step(60 * 5);
  EXPECT_EQ(wins_, 1);
  EXPECT_EQ(losses_, 0) << "the death's end came after the win and is dropped";
  EXPECT_TRUE(SuccOpen());
  EXPECT_FALSE(FailOpen());
}

TEST_F(ViewBattleTest, EachOutcomeOpensItsPanelBeforeTheBattleEnds) {
  // The win comes from the HUD's own target check, the loss from the player's death clip; the
  // battle code only announces them and the HUD opens the panel before GAME_BATTLE_END.
  for (const bool win : {true, false}) {
    SCOPED_TRACE(win ? "win" : "loss");
    Stage1().target_enemy_num = win ? 0 : 1000;
    std::vector<std::string> seen;  // the outcome and the panels open at GAME_BATTLE_END
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, game::CallbackId::Token(this, 50), [&](bool isSucc) {
      seen.push_back(std::string(isSucc ? "true" : "false") + (SuccOpen() ? " succ" : "") +
                     (FailOpen() ? " fail" : ""));
    });
    View().Show();
    auto* pm = game::SelfBattlePlayerManager::Inst();
    ASSERT_TRUE(RunUntil([&] { return pm->stateMac != nullptr; }, 30)) << "the player's model arrives";
    if (!win) { PlayerVo().BeHit(PlayerVo().GetTotalHP()); }
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }, 60 * 5));
    EXPECT_EQ(seen, std::vector<std::string>{win ? "true succ" : "false fail"});
    MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
    View().Hide();
    game::GlobalHelper::CloseAllPanel();
    Step(60);
  }
}

TEST_F(ViewBattleTest, HealthBarsAreReusedPerEnemyAndPooledOnDeath) {
  View().Show();
  const int enemy_setting = Stage1().enemy_ids.at(0);
  game::EnemyVo first(enemy_setting, 1);
  game::EnemyVo second(enemy_setting, 2);

  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs{&first});
  ASSERT_EQ(ViewBattle::enemyBloodUIDict.count(1), 1U);
  game::EnemyBloodCom* bar = ViewBattle::enemyBloodUIDict.at(1);
  EXPECT_EQ(bar->GetCom()->parent(), View().UI()->b_com_effectParent);
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs{&first});
  EXPECT_EQ(ViewBattle::enemyBloodUIDict.at(1), bar) << "the same enemy keeps its bar";
  EXPECT_EQ(ViewBattle::enemyUIPoolList->countAll, 1);

  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_DEATH, MsgArgs{&first});
  EXPECT_EQ(ViewBattle::enemyBloodUIDict.count(1), 0U);
  EXPECT_EQ(ViewBattle::enemyUIPoolList->countInactive(), 1) << "back in the pool";
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_DEATH, MsgArgs{&first});  // no bar: ignored
  EXPECT_EQ(ViewBattle::enemyUIPoolList->countInactive(), 1);

  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs{&second});
  EXPECT_EQ(ViewBattle::enemyBloodUIDict.at(2), bar) << "the next enemy's bar comes from the pool";
  EXPECT_EQ(ViewBattle::enemyUIPoolList->countAll, 1);
  first.Dispose();
  second.Dispose();
}

TEST_F(ViewBattleTest, HealthBarsEndWithTheirBattleAndFollowTheEnemyNowUnderTheirId) {
  View().Show();
  const int enemy_setting = Stage1().enemy_ids.at(0);
  eng::GameObject* old_model = world().Create("1");
  eng::GameObject* new_model = world().Create("1");
  game::EnemyVo last_battle(enemy_setting, 1);
  last_battle.selfGo = old_model;
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs{&last_battle});
  game::EnemyBloodCom* bar = ViewBattle::enemyBloodUIDict.at(1);

  // A bar still shown under a reused id follows the enemy that has it now.
  game::EnemyVo this_battle(enemy_setting, 1);
  this_battle.selfGo = new_model;
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI, MsgArgs{&this_battle});
  EXPECT_EQ(ViewBattle::enemyBloodUIDict.at(1), bar);
  EXPECT_EQ(bar->target.Get(), new_model);

  // The end of the battle takes every bar down, so none reaches the next battle.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{false});
  EXPECT_TRUE(ViewBattle::enemyBloodUIDict.empty());
  EXPECT_EQ(ViewBattle::enemyUIPoolList->countInactive(), 1) << "back in the pool";
  EXPECT_FALSE(bar->GetCom()->visible());
  last_battle.Dispose();
  this_battle.Dispose();
}

TEST_F(ViewBattleTest, GoldArrivalPlaysBothGoldTransitions) {
  View().Show();
  const auto& ui = *View().UI();
  ASSERT_FALSE(ui.b_t_flash->playing());
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{5});
  EXPECT_TRUE(ui.b_t_flash->playing());
  EXPECT_TRUE(ui.b_t_glod_font->playing());
  View().Hide();
  EXPECT_FALSE(ui.b_t_flash->playing()) << "hiding stops them";
  EXPECT_FALSE(ui.b_t_glod_font->playing());
}

TEST_F(ViewBattleTest, ShowStartsTheBattleAndAnswersTheHudRequests) {
  int starts = 0;
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, game::CallbackId::Token(this, 1), [&] { ++starts; });
  View().Show();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(game::BattleEnd::PlayedStageId(), 1);

  // The no-touch area: its centre is inside, a point far above it outside.
  const auto& area = *View().UI()->b_lad_unTouchArea;
  const eng::ui::Vec2 centre = game::PosHelper::GetUiObjectScreenPoint(area);
  EXPECT_TRUE(
      MsgCenter::G<bool>(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, MsgArgs{glm::vec2(centre.x, centre.y)}));
  EXPECT_FALSE(
      MsgCenter::G<bool>(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, MsgArgs{glm::vec2(centre.x, 1130.0F)}));

  // Gold ends in the plane of the gold group, on screen.
  const glm::vec3 gold = MsgCenter::G<glm::vec3>(TypeMsgIds::BATTLE_GET_UI_GOLD_POS);
  EXPECT_FLOAT_EQ(gold.x, game::ScenesManager::Inst()->GetGo3DParent(game::Go3DType::Gold)->position().x);

  View().Hide();
  EXPECT_FALSE(
      MsgCenter::G<bool>(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, MsgArgs{glm::vec2(centre.x, centre.y)}))
      << "no answer once hidden";
}

}  // namespace
