// The game state machine: state registration, GAME_START and the switch log lines.
#include "client/game/game_manager.h"

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/game/states/state_game_battle.h"
#include "client/game/states/state_game_init.h"
#include "client/game/states/state_game_load.h"
#include "client/game/states/state_game_lobby.h"

namespace game {

// The HasInstance check keeps teardown from reaching into a message center that is already gone.
GameManager::~GameManager() {
  if (MsgCenter::HasInstance()) { ClearMsgs(); }
}

void GameManager::OnCreate() {
  Singleton<GameManager>::OnCreate();
  MsgCenter::Inst();
}

eng::Routine GameManager::Init() {
  LogW::Info("------------ init ModuleGame ----------------");
  InitStates();
  InitMsgs();
  co_return;
}

void GameManager::InitStates() {
  // clear() destroys the state objects, and stateCurrent is a bare pointer into this map, so
  // pointer and key are reset with it; otherwise the next switch would call Exit on a destroyed
  // state.
  states.clear();
  stateCurrent = nullptr;
  current_type_.reset();
  states[TypeStateGame::Init] = std::make_unique<StateGameInit>();
  states[TypeStateGame::Load] = std::make_unique<StateGameLoad>();
  states[TypeStateGame::Lobby] = std::make_unique<StateGameLobby>();
  states[TypeStateGame::Battle] = std::make_unique<StateGameBattle>();
}

void GameManager::InitMsgs() {
  MsgCenter::A(TypeMsgIds::GAME_START, this, this, &GameManager::OnGameStart, "OnGameStart");
}

void GameManager::ClearMsgs() { MsgCenter::R(TypeMsgIds::GAME_START, this); }

IState* GameManager::GetState(TypeStateGame type) const {
  // find, unlike operator[], adds no empty entry for an unregistered key such as Login.
  auto it = states.find(type);
  return it == states.end() ? nullptr : it->second.get();
}

void GameManager::SwitchState(TypeStateGame type, std::any param) {
  // Looked up before anything is exited, so an unknown key leaves the current state entered.
  IState* next = GetState(type);
  if (next == nullptr) {
    LogW::Error("GameManager.SwitchState: no state registered under {0} ({1})", ToString(type),
                static_cast<int>(type));
    return;
  }
  if (stateCurrent != nullptr) {
    stateCurrent->Exit();
    LogW::Info("------- {0} ---------- Exit", stateCurrent->ToString());
  }
  // Both fields are set before Enter because Enter may switch again: Init's Enter asks for Load,
  // and that nested call must find Init here to exit it. When the outer call returns, Load is
  // already current, so nothing after Enter may assume that next still is.
  stateCurrent = next;
  current_type_ = type;
  LogW::Info("------- {0} ---------- Enter", next->ToString());
  next->Enter(std::move(param));
}

void GameManager::OnGameStart(const std::string& text) {
  LogW::Info("OnGameStart ... {0}", text);
  SwitchState(TypeStateGame::Init);
}

}  // namespace game
