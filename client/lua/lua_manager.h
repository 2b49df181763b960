// The client's one Lua state: a sandboxed host whose scripts load through the client's asset
// loader (shipped and downloaded scripts are found the same way), with every client export
// registered. Lua owners of message registrations are tracked, so a Lua behaviour's
// registrations go when it is destroyed. Created at start-up (the Init state); lives for the run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "engine/lua/lua_host.h"

struct lua_State;

namespace eng::ui {
class UIObject;
}
namespace game {
class LuaNetHandler;
}

namespace game {

// The limits of the Lua state from the settings store (lua.max_instructions,
// lua.max_memory_mb); a bad value is warned about and the default used.
eng::lua::LuaLimits ReadLuaLimits();

class LuaManager : public Singleton<LuaManager> {
 public:
  LuaManager();
  ~LuaManager() override;

  void OnCreate() override;

  eng::lua::LuaHost& Host() { return *host_; }
  lua_State* L() const { return host_->L(); }

  // Runs a script by module name or path ("menu.lobby", "menu/lobby.lua"); false on an error
  // (logged).
  bool DoScript(std::string_view name) { return host_->RunScript(name, 0); }

  // Message ids a Lua owner (a table) registered on; R by owner on each when it goes.
  void NoteRegistration(const void* owner, std::string_view id);
  void ForgetRegistration(const void* owner, std::string_view id);
  void ReleaseOwner(const void* owner);
  std::size_t TrackedOwners() const { return owners_.size(); }

  // UI objects a script made (GlobalHelper.CreateObject): Lua holds UI objects weakly, so the
  // state keeps each one until it is put into a parent or disposed; the rest go with the state.
  void HoldUI(std::shared_ptr<eng::ui::UIObject> obj);
  std::size_t HeldUICount() const { return heldUI_.size(); }

  // Lua functions registered with the socket client, by function identity (kept for the run).
  std::map<const void*, std::unique_ptr<LuaNetHandler>>& NetHandlers() { return netHandlers_; }
  // Socket event subscriptions made from Lua, removed when the state goes.
  void NoteSocketEvent(uint64_t token) { socketEvents_.insert(token); }
  void ForgetSocketEvent(uint64_t token) { socketEvents_.erase(token); }

 private:
  std::map<const void*, std::unique_ptr<LuaNetHandler>> netHandlers_;
  std::set<uint64_t> socketEvents_;
  std::vector<std::shared_ptr<eng::ui::UIObject>> heldUI_;
  std::unique_ptr<eng::lua::LuaHost> host_;  // last member: goes first, before what refers to it
  std::map<const void*, std::set<std::string, std::less<>>> owners_;
  eng::Signal<const void*>::Token release_token_ = 0;
};

// The export tables, one function per area (lua_msg_export.cpp, lua_client_export.cpp,
// lua_engine_export.cpp).
void OpenMessageExports(lua_State* L);
void OpenClientExports(lua_State* L);
void OpenEngineExports(lua_State* L);
void OpenNetExports(lua_State* L);
void OpenServiceExports(lua_State* L);

struct PopupClass;
// Pushes a UI toolkit object as a UIObject (nil when null or disposed).
void PushUIObject(lua_State* L, const std::shared_ptr<eng::ui::UIObject>& obj);
// Makes a popup class openable from Lua by its name (GlobalHelper.OpenPanel("PanelX")).
void RegisterLuaPopup(const PopupClass& cls);
// Takes a popup class off that list again (its package goes with the client that loaded it).
void UnregisterLuaPopup(const std::string& name);

}  // namespace game
