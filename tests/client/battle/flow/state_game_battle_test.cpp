// The battle game state: entering shows the battle view (which starts a battle); the result
// panels' messages lead to the lobby or back into the battle state, which then observes each
// of its two messages exactly once; leaving hides the view and stops observing.
#include "client/game/states/state_game_battle.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/game/game_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "flow_test_support.h"

namespace {

using game::GameManager;
using game::MsgCenter;
using game::TypeMsgIds;
using game::TypeStateGame;

// Drives the battle state through the game manager and the message centre and judges it from
// outside: by the current state type, the view's parent, the number of observers and the start
// messages counted. SetUp loads stage 1 before it creates the states and keeps a pointer to the
// battle state for the tests. Each test then enters the state and posts the messages that move it
// on, checking the effect straight after.
class StateGameBattleTest : public flow_test::FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // A fatal failure inside the base SetUp returns only from that function, so without this check
    // the stage would be loaded on a broken fixture.
    if (HasFatalFailure()) { return; }
    LoadStage(1);
    GameManager::Inst()->InitStates();
    state_ = dynamic_cast<game::StateGameBattle*>(GameManager::Inst()->GetState(TypeStateGame::Battle));
    ASSERT_NE(state_, nullptr);
  }
  size_t Observing(std::string_view id) { return MsgCenter::Inst()->ObserverCount(id, state_); }
  game::StateGameBattle* state_ = nullptr;
};

TEST_F(StateGameBattleTest, EnterShowsTheViewAndRestartReentersOnce) {
  int starts = 0;
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, game::CallbackId::Token(this, 1), [&] { ++starts; });
  GameManager::Inst()->SwitchState(TypeStateGame::Battle);
  ASSERT_NE(state_->View(), nullptr);
  EXPECT_NE(state_->View()->UI()->parent(), nullptr) << "shown in the face layer";
  EXPECT_EQ(starts, 1);

  // The end has to come first, since a start request during a running battle is refused. The state
  // is already current when the request arrives, so only the start count, going from 1 to 2, shows
  // the re-entry.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{true});
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);
  EXPECT_EQ(GameManager::Inst()->CurrentType(), TypeStateGame::Battle);
  EXPECT_EQ(starts, 2) << "re-entered: a new battle";
  // A count of 2 would mean that re-entering added observers without removing the old ones, and
  // one message would then be handled twice.
  EXPECT_EQ(Observing(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE), 1U);
  EXPECT_EQ(Observing(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN), 1U);
}

TEST_F(StateGameBattleTest, AStartRequestWhileABattleRunsIsRefused) {
  int starts = 0;
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, game::CallbackId::Token(this, 1), [&] { ++starts; });
  GameManager::Inst()->SwitchState(TypeStateGame::Battle);
  Step(30);
  const size_t enemies = game::EnemyGenerateManager::Inst()->enemiesVoDict.size();
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);
  Step(30);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(game::EnemyGenerateManager::Inst()->enemiesVoDict.size(), enemies);
  int inputs = 0;
  for (eng::GameObject* go : world().Roots()) {
    // Objects already marked destroyed may still be listed, so only live ones count.
    inputs += go->name() == "PlayerInputController" && !go->IsDestroyed() ? 1 : 0;
  }
  EXPECT_EQ(inputs, 1) << "one input object";
  EXPECT_GE(LogCount("a battle is running"), 1);

  // Once it has ended, the next start goes ahead.
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{false});
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);
  EXPECT_EQ(starts, 2);
}

TEST_F(StateGameBattleTest, BackToMainLeavesForTheLobbyAndStopsObserving) {
  GameManager::Inst()->SwitchState(TypeStateGame::Battle);
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, game::MsgArgs{false});
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN);
  EXPECT_EQ(GameManager::Inst()->CurrentType(), TypeStateGame::Lobby);
  // Reads the view after the state was left, so the view must outlive the exit; only its parent is
  // gone.
  EXPECT_EQ(state_->View()->UI()->parent(), nullptr) << "hidden";
  EXPECT_EQ(Observing(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE), 0U);
  EXPECT_EQ(Observing(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN), 0U);
}

}  // namespace
