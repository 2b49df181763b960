// The scripted menus' start: the Lobby state hands its view's scene object over on its first
// entry; this registers the views scripts reach by name, attaches the battle script to a kept
// object of its own at once (it needs no package, and a battle may start before the package is
// in), and asks for the "Menus" UI package; once that is in, it registers the package's binder
// classes and the popups scripts open by name, then attaches the lobby script to that object.
// Each lobby entry calls the lobby script's OnShow. A package or script that fails is logged
// and the built-in lobby (the start button) goes on working. One module for the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/singleton.h"
#include "engine/lua/lua_bind.h"

namespace eng {
class GameObject;
}
namespace eng::ui {
class UIObject;
}

namespace game {

// Makes a view's component reachable from Lua by name (View.ViewManager.GetView(name)); the
// getter gives null while the view does not exist.
void RegisterLuaView(const std::string& name, std::function<std::shared_ptr<eng::ui::UIObject>()> getter);
std::shared_ptr<eng::ui::UIObject> FindLuaView(const std::string& name);

class LuaMenus : public Singleton<LuaMenus> {
 public:
  static constexpr std::string_view kPackage = "Menus";
  static constexpr std::string_view kLobbyScript = "menu/lobby.lua";
  static constexpr std::string_view kBattleScript = "battle/battle.lua";

  ~LuaMenus() override;

  // The first lobby entry (later calls do nothing): the battle script starts, the package is
  // asked for; once it is in, the lobby script starts and its OnShow runs.
  void Start(eng::GameObject* lobbyObject);
  // A lobby entry: the lobby script's OnShow once the scripts run (before that, Start calls it).
  void OnLobbyShow();

  bool IsReady() const { return ready_; }
  // The scripts' tables (null before they run or when they failed).
  const eng::lua::LuaRef& LobbyScript() const { return lobby_; }
  const eng::lua::LuaRef& BattleScript() const { return battle_; }

 private:
  void OnPackageLoaded();

  bool started_ = false;
  bool ready_ = false;
  bool shown_ = false;  // a lobby entry happened before the scripts ran
  eng::GameObject* lobbyObject_ = nullptr;
  eng::lua::LuaRef lobby_;
  eng::lua::LuaRef battle_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
