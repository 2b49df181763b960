// Battle: entry and exit of the state.
#include "client/game/states/state_game_battle.h"

#include <utility>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"

namespace game {

void StateGameBattle::Enter(std::any param) {
  AbsStateGameView<ViewBattle>::Enter(std::move(param));
  ShowView();
  MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this, this, &StateGameBattle::OnChangeSceneToMain);
  MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this, this, &StateGameBattle::OnChangeSceneToBattle);
}

void StateGameBattle::Exit() {
  HideView();
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this);
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this);
  AbsStateGameView<ViewBattle>::Exit();
}

void StateGameBattle::OnChangeSceneToMain() { SwitchState(TypeStateGame::Lobby); }

void StateGameBattle::OnChangeSceneToBattle() { SwitchState(TypeStateGame::Battle); }

}  // namespace game
