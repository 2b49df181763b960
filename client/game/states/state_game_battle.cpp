// Battle: entry and exit of the state.
#include "client/game/states/state_game_battle.h"

#include <utility>

#include "client/battle/flow/battle_end.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"

namespace game {

StateGameBattle::~StateGameBattle() {
  // Still entered when the client ends: its handlers go with it.
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this);
    MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this);
  }
}

void StateGameBattle::Enter(std::any param) {
  AbsStateGameView<ViewBattle>::Enter(std::move(param));
  ShowView();
  MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this, this, &StateGameBattle::OnChangeSceneToMain,
               "OnChangeSceneToMain");
  MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this, this, &StateGameBattle::OnChangeSceneToBattle,
               "OnChangeSceneToBattle");
}

void StateGameBattle::Exit() {
  HideView();
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN, this);
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this);
  AbsStateGameView<ViewBattle>::Exit();
}

void StateGameBattle::OnChangeSceneToMain() { SwitchState(TypeStateGame::Lobby); }

void StateGameBattle::OnChangeSceneToBattle() {
  // Only a finished battle leads into the next; a second start request (a second press while
  // the scene loads) would place every actor twice.
  if (BattleEnd::IsRunning()) {
    LogW::Warning("StateGameBattle: a battle is running; the request to start another is ignored");
    return;
  }
  SwitchState(TypeStateGame::Battle);
}

}  // namespace game
