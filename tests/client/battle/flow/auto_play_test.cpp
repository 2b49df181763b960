// A whole battle with the shipped content, played by the auto-play bot through the engine's
// touch input: started as the game starts one (stage scene loaded, battle view shown), won,
// and afterwards no battle record is left and every actor pool holds again every object that
// was made for it. Also: back to the lobby and into a stage of another scene, whose pooled
// objects must not be handed out with the scene object they hung on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_settings/enemy_settings.h"
#include "app_settings/stage_settings.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/flow/auto_play_bot.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/weapons/bullet_generate_manager.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/game/game_manager.h"
#include "client/resources/res_manager.h"
#include "client/ui/battle/panel_battle_result_succ.h"
#include "client/ui/global_helper.h"
#include "client/ui/views/view_lobby.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "flow_test_support.h"

namespace {

using game::ObjectPoolIObservable;
using game::SceneObject;

// Every object a pool's creation function made, by pool and model name.
struct Made {
  std::map<std::string, std::vector<SceneObject>> byName;
};

class AutoPlayTest : public flow_test::FlowTest {
 protected:
  // The resource manager's loader, counting what it hands to one pool.
  ObjectPoolIObservable::GetGoObservableFunc CountingSource(Made& made) {
    return [&made](const std::string& name, game::ResLoadType type, std::optional<glm::vec3> pos) {
      return game::ResManager::Inst()
          ->GetNewSceneObjectAsObservable(name, type, pos)
          .Do([&made, name](const SceneObject& go) { made.byName[name].push_back(go); });
    };
  }
  // Every made object is back in the pool: as many free under its name as were made, all off.
  static void ExpectAllBack(const char* what, const Made& made, const ObjectPoolIObservable& pool) {
    for (const auto& [name, gos] : made.byName) {
      EXPECT_EQ(pool.CountInactive(name), gos.size()) << what << " pool, model " << name;
      for (const SceneObject& go : gos) {
        if (const eng::GameObject* g = go.Get()) { EXPECT_FALSE(g->activeSelf()) << what << " " << name; }
      }
    }
  }

  Made player_, enemies_, explosives_, weapons_, bullets_;
};

TEST_F(AutoPlayTest, TheBotWinsStageOneAndTheBattleLeavesNothingBehind) {
  LoadStage(1);
  game::SelfBattlePlayerManager::Inst()->SetObjectSource(CountingSource(player_));
  game::EnemyGenerateManager::Inst()->SetObjectSource(CountingSource(enemies_));
  game::ExplosiveManager::Inst()->SetObjectSource(CountingSource(explosives_));
  game::WeaponGenerateManager::Inst()->SetObjectSource(CountingSource(weapons_));
  game::BulletGenerateManager::Inst()->SetObjectSource(CountingSource(bullets_));
  CountBattleEnds();
  int gold_msgs = 0;
  int gold = 0;
  game::MsgCenter::A(game::TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this, game::CallbackId::Token(this, 1),
                     [&](int value) {
                       ++gold_msgs;
                       gold += value;
                     });

  View().Show();
  game::AutoPlayBot bot;
  bot.Attach(&engine());
  bot.Enable(true);
  const bool ended = RunUntil(
      [&] {
        bot.Update();
        return wins_ + losses_ > 0;
      },
      60 * 180);
  ASSERT_TRUE(ended) << "the battle did not end within three minutes";
  EXPECT_EQ(wins_, 1);
  EXPECT_EQ(losses_, 0);
  Step(2);
  EXPECT_TRUE(game::GlobalHelper::IsPanelOpen<game::PanelBattleResultSucc>());
  EXPECT_FALSE(bot.CurrentTouch().has_value()) << "the finger is lifted once the battle is over";

  // Coin flights outlive the battle: every kill's gold arrives.
  const AppSettings::StageSetting& stage = *AppSettings::StageSettings::Get(1);
  int expected_gold = 0;
  for (int i = 0; i < stage.target_enemy_num; ++i) {
    expected_gold +=
        AppSettings::EnemySettings::Get(stage.enemy_ids.at(static_cast<std::size_t>(i)))->kill_gold;
  }
  EXPECT_TRUE(RunUntil([&] { return gold_msgs == stage.target_enemy_num; }, 300));
  EXPECT_EQ(gold, expected_gold);

  auto* pm = game::SelfBattlePlayerManager::Inst();
  EXPECT_EQ(pm->curSelfPlayerVo, nullptr);
  EXPECT_EQ(pm->stateMac, nullptr);
  EXPECT_TRUE(game::EnemyGenerateManager::Inst()->enemiesVoDict.empty());
  EXPECT_TRUE(game::EnemyGenerateManager::Inst()->enemiesStateControllerDict.empty());
  EXPECT_TRUE(game::ExplosiveManager::Inst()->voDict.empty());
  EXPECT_TRUE(game::WeaponGenerateManager::Inst()->weaponVoDict.empty());
  EXPECT_TRUE(game::BulletGenerateManager::Inst()->voDict.empty());

  EXPECT_FALSE(player_.byName.empty());
  EXPECT_FALSE(enemies_.byName.empty());
  ExpectAllBack("player", player_, *pm->playerGoPool);
  ExpectAllBack("enemy", enemies_, *game::EnemyGenerateManager::Inst()->enemyGoPool);
  ExpectAllBack("explosive", explosives_, *game::ExplosiveManager::Inst()->goPool);
  ExpectAllBack("weapon", weapons_, *game::WeaponGenerateManager::Inst()->weaponGoPool);
  ExpectAllBack("bullet", bullets_, *game::BulletGenerateManager::Inst()->goPool);
}

// The lobby's start button loads the stage's scene and starts the battle in the same frame
// when that scene's prefab is already loaded; the scene object it replaces is only destroyed
// at the end of that frame, with the pooled player, weapon and enemies hung under it.
class SceneChangeTest : public AutoPlayTest {
 protected:
  void Tap(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 centre = obj.LocalToGlobal({obj.width() / 2.0F, obj.height() / 2.0F});
    TouchDown(centre.x, static_cast<float>(engine().screen().height) - centre.y);
    Step();
    TouchUp();
    Step();
  }
  bool InState(game::TypeStateGame type) { return game::GameManager::Inst()->CurrentType() == type; }
  // From the lobby: the start button, then the bot until the battle ends.
  void StartAndPlay(game::AutoPlayBot& bot, int stage_id) {
    Player().levelInfo.SetValue(std::make_shared<game::VOLevel>(stage_id));
    auto* lobby = game::ViewManager::Inst()->GetView<game::ViewLobby>();
    ASSERT_TRUE(lobby != nullptr && lobby->UI() && lobby->UI()->b_btn_start != nullptr);
    const int ends = wins_ + losses_;
    Tap(*lobby->UI()->b_btn_start);
    ASSERT_TRUE(RunUntil([&] { return InState(game::TypeStateGame::Battle); }, 60)) << "stage " << stage_id;
    ASSERT_TRUE(RunUntil([] { return game::SelfBattlePlayerManager::Inst()->stateMac != nullptr; }, 60))
        << "stage " << stage_id << ": the player's model arrives";
    Step(1);  // past the end of the frame that destroys a replaced scene object
    const eng::GameObject* scene = game::ScenesManager::Inst()->sceneGo();
    const eng::GameObject* model = game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->GetSelfGo();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(model, nullptr) << "stage " << stage_id << ": the player's model is gone";
    EXPECT_FALSE(model->IsDestroyed());
    EXPECT_TRUE(model->activeInHierarchy());
    EXPECT_EQ(const_cast<eng::GameObject*>(model)->transform().root()->gameObject(), scene)
        << "stage " << stage_id << ": placed in the scene being shown";
    EXPECT_EQ(eng::GameObject::FindWithTag("Player"), model) << "what enemy bullets aim at";
    bot.Enable(true);
    ASSERT_TRUE(RunUntil(
        [&] {
          bot.Update();
          return wins_ + losses_ > ends;
        },
        60 * 180))
        << "stage " << stage_id << ": the battle did not end within three minutes";
    bot.Enable(false);
    EXPECT_EQ(wins_, ends + 1) << "stage " << stage_id << " won";
  }
  void BackToLobby() {
    const auto cls = game::PopupClass::Of<game::PanelBattleResultSucc>();
    ASSERT_TRUE(RunUntil([&] { return game::PopupManager::Inst()->IsPopupOpen(cls); }, 120));
    auto* panel = dynamic_cast<game::PanelBattleResult*>(game::PopupManager::Inst()->GetInstance(cls));
    ASSERT_TRUE(panel != nullptr && panel->UI() && panel->UI()->b_btn_back_succ != nullptr);
    Tap(*panel->UI()->b_btn_back_succ);
    ASSERT_TRUE(RunUntil([&] { return InState(game::TypeStateGame::Lobby); }, 60));
  }
};

TEST_F(SceneChangeTest, ABattleInAStageOfAnotherSceneAfterTheLobbyPlacesThePlayerAndIsWon) {
  LoadStage(4);  // the dockyard scene was shown before: its prefab answers at once from now on
  game::GameManager::Inst()->InitStates();
  game::GameManager::Inst()->SwitchState(game::TypeStateGame::Lobby);
  CountBattleEnds();
  game::AutoPlayBot bot;
  bot.Attach(&engine());

  StartAndPlay(bot, 1);  // the courtyard replaces the dockyard
  if (HasFatalFailure()) { return bot.Detach(); }
  BackToLobby();
  if (HasFatalFailure()) { return bot.Detach(); }
  StartAndPlay(bot, 4);  // and the dockyard replaces the courtyard, within the start's frame
  bot.Detach();
  EXPECT_EQ(LogCount("not launched"), 0) << "every enemy bullet found the player";
}

}  // namespace

namespace {

class AutoPlayBotTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    if (HasFatalFailure()) { return; }
    LoadStage(1);
    View().Show();
    auto* em = game::EnemyGenerateManager::Inst();
    const size_t enemies = AppSettings::StageSettings::Get(1)->enemy_ids.size();
    ASSERT_TRUE(RunUntil(
        [&] {
          return em->enemiesVoDict.size() == enemies && !game::ExplosiveManager::Inst()->voDict.empty() &&
                 game::SelfBattlePlayerManager::Inst()->stateMac != nullptr;
        },
        60))
        << "the stage's models arrive";
    bot_.Attach(&engine());
  }
  void TearDown() override {
    bot_.Detach();  // before the engine goes
    FlowTest::TearDown();
  }
  static glm::vec2 ScreenOf(const eng::GameObject& go) {
    const eng::Collider* c = go.GetComponentInChildren<eng::Collider>();
    const glm::vec3 p = eng::Camera::main()->WorldToScreenPoint(c->bounds().center);
    return {p.x, p.y};
  }
  game::AutoPlayBot bot_;
};

TEST_F(AutoPlayBotTest, PrefersAnExplosiveThatReachesSeveralEnemies) {
  const eng::GameObject& barrel = *game::ExplosiveManager::Inst()->voDict.begin()->second->GetSelfGo();
  bot_.Update();
  EXPECT_FALSE(bot_.CurrentTouch().has_value()) << "disabled: no touch";
  bot_.Enable(true);
  bot_.Update();
  ASSERT_TRUE(bot_.CurrentTouch().has_value());
  EXPECT_NE(*bot_.CurrentTouch(), ScreenOf(barrel)) << "the shipped barrel reaches one enemy only";

  // Two enemies walk up to the barrel.
  const glm::vec3 c = barrel.transform().position();
  int moved = 0;
  for (auto& [id, vo] : game::EnemyGenerateManager::Inst()->enemiesVoDict) {
    if (moved == 2) { break; }
    vo->GetSelfGo()->transform().SetPosition(c + glm::vec3(0.5F, 0.0F, moved == 0 ? 1.0F : -1.0F));
    ++moved;
  }
  bot_.Update();
  ASSERT_TRUE(bot_.CurrentTouch().has_value());
  const glm::vec2 want = ScreenOf(barrel);
  EXPECT_NEAR(bot_.CurrentTouch()->x, want.x, 0.5F);
  EXPECT_NEAR(bot_.CurrentTouch()->y, want.y, 0.5F);
}

TEST_F(AutoPlayBotTest, LetsGoOnAnEmptyMagazineAndWaitsForTheReload) {
  bot_.Enable(true);
  bot_.Update();
  ASSERT_TRUE(bot_.CurrentTouch().has_value());
  EXPECT_TRUE(engine().input().touchCount() == 0) << "the press shows at the next frame";
  Step(1);
  EXPECT_EQ(engine().input().touchCount(), 1) << "pressed through the engine's input";

  game::SelfBattlePlayerManager::Inst()->curSelfPlayerVo->bulletCnt.SetValue(0);
  bot_.Update();
  EXPECT_FALSE(bot_.CurrentTouch().has_value());
  for (int i = 0; i < 10; ++i) {
    bot_.Update();
    Step(1);
    EXPECT_FALSE(bot_.CurrentTouch().has_value()) << "no touch without rounds, frame " << i;
  }
}

}  // namespace
