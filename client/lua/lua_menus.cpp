// Starting the scripted menus: the "Menus" package, the popups and views by name, the scripts.
#include "client/lua/lua_menus.h"

#include <map>
#include <stdexcept>

#include "client/diagnostics/log_w.h"
#include "client/lua/lua_behaivour_extensions.h"
#include "client/lua/lua_manager.h"
#include "client/lua/panel_settings.h"
#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_manager.h"
#include "client/ui/battle/view_battle.h"
#include "client/ui/i_popup.h"
#include "client/ui/view_manager.h"
#include "client/ui/views/view_lobby.h"
#include "engine/core/game_object.h"
#include "engine/lua/lua_behaviour.h"
#include "ui_binders/menus_binder.h"

namespace game {

namespace {

std::map<std::string, std::function<std::shared_ptr<eng::ui::UIObject>()>, std::less<>>& LuaViews() {
  static std::map<std::string, std::function<std::shared_ptr<eng::ui::UIObject>()>, std::less<>> views;
  return views;
}

template <class V>
std::shared_ptr<eng::ui::UIObject> ViewComponent() {
  if (!ViewManager::HasInstance()) { return nullptr; }
  try {
    return ViewManager::Inst()->GetView<V>()->UI();
  } catch (const std::logic_error&) {
    return nullptr;  // not made yet (the battle view comes with the first battle)
  }
}

eng::lua::LuaRef TableOf(eng::lua::LuaBehaviour* behaviour) {
  return behaviour != nullptr ? behaviour->table() : eng::lua::LuaRef();
}

}  // namespace

void RegisterLuaView(const std::string& name, std::function<std::shared_ptr<eng::ui::UIObject>()> getter) {
  LuaViews()[name] = std::move(getter);
}

std::shared_ptr<eng::ui::UIObject> FindLuaView(const std::string& name) {
  const auto it = LuaViews().find(name);
  return it != LuaViews().end() && it->second ? it->second() : nullptr;
}

LuaMenus::~LuaMenus() {
  *alive_ = false;
  // The popup's component needs this client's package: no later client may open it before its
  // own package is in. The scene objects go with the scene; their behaviours release what the
  // scripts registered.
  if (ready_) { UnregisterLuaPopup(PopupClass::Of<PanelSettings>().name); }
}

void LuaMenus::Start(eng::GameObject* lobbyObject) {
  if (started_) { return; }
  started_ = true;
  lobbyObject_ = lobbyObject;
  RegisterLuaView("ViewLobby", &ViewComponent<ViewLobby>);
  RegisterLuaView("ViewBattle", &ViewComponent<ViewBattle>);
  // The battle script needs no package: it starts now, so a battle begun before the package is
  // in (a quick press of start) is still reported.
  eng::GameObject* battle_object = eng::GameObject::Create("[LuaBattle]");
  eng::GameObject::DontDestroyOnLoad(battle_object);
  battle_ = TableOf(LuaBehaivourExtensions::AddLuaComponent(battle_object, kBattleScript));
  std::weak_ptr<bool> alive = alive_;
  auto on_loaded = [this, alive](IResLoadMsg&) {
    if (auto live = alive.lock(); live && *live) { OnPackageLoaded(); }
  };
  auto on_error = [alive](IResLoadMsg& msg) {
    if (auto live = alive.lock(); !live || !*live) { return; }
    LogW::Error("LuaMenus: the UI package {0} did not load ({1}); the scripted menus are off", kPackage,
                msg.Error());
  };
  if (ResManager::Inst()->GetRes(std::string(kPackage), ResLoadType::UI,
                                 std::make_shared<LambdaNeedResource>(on_loaded, on_error))) {
    OnPackageLoaded();  // already in: no callback comes
  }
}

void LuaMenus::OnPackageLoaded() {
  if (ready_) { return; }
  ready_ = true;
  MenusBinder::BindAll();
  // Openable by name only now: before, the popup's component could not be made.
  RegisterLuaPopup(PopupClass::Of<PanelSettings>());
  if (lobbyObject_ != nullptr) {
    lobby_ = TableOf(LuaBehaivourExtensions::AddLuaComponent(lobbyObject_, kLobbyScript));
  }
  LogW::Info("LuaMenus: the {0} package is in; scripts {1} and {2} run", kPackage, kLobbyScript,
             kBattleScript);
  if (shown_) { OnLobbyShow(); }
}

void LuaMenus::OnLobbyShow() {
  shown_ = true;
  if (!ready_) { return; }
  eng::lua::CallFunc(lobby_, "OnShow", {});
}

}  // namespace game
