// The entry component: module list, start-up tasks and the application events.
#include "client/game/game.h"

#include <string>

#include "client/battle/component_kinds.h"
#include "client/core/const.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/resources/ui_package_bridge.h"
#include "client/services/samp.h"
#include "engine/core/game_object.h"

namespace game {

std::vector<eng::IModule*> Game::CreateModules() {
  std::vector<eng::IModule*> modules = eng::GameBase::CreateModules();
  modules.push_back(GameManager::Inst());
  return modules;
}

eng::Routine Game::OnBeforeInit() { co_return; }

eng::Routine Game::OnGameStart() {
  co_yield nullptr;
  MsgCenter::N(TypeMsgIds::GAME_START, MsgArgs{std::string("try game start!")});
}

void Game::OnApplicationPause(bool paused) {
  // The flag first, so GAME_PAUSE handlers already see it.
  Const::SetPauseReason(PauseReason::Application, paused);
  MsgCenter::N(TypeMsgIds::GAME_PAUSE, MsgArgs{paused});
}

void Game::OnApplicationQuit() { MsgCenter::N(TypeMsgIds::GAME_STOP); }

void RegisterClientServices() {
  // Component kinds first: prefabs loaded from now on name them.
  RegisterComponentKinds();
  RegisterServiceComponents();
  RegisterUiToolkitPackages();
}

Game* BootClient() {
  RegisterClientServices();
  eng::GameObject* entry = eng::GameObject::Create("Game");
  return entry->AddComponent<Game>();
}

}  // namespace game
