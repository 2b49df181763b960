// Lua-scripted popups: loading the script's table and calling its hooks.
#include "client/lua/lua_popup_panel.h"

#include "client/diagnostics/log_w.h"
#include "client/lua/lua_manager.h"
#include "engine/lua/lua_host.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_component.h"

namespace game {

// Loads a popup script's table and calls its hooks by name under the host's protection.
// LoadPopupScript returns a reference that outlives the stack slot it was made from, and
// CallPopupScript takes that reference on each hook call. A script that failed to load leaves an
// empty reference, and its hooks are then skipped.
eng::lua::LuaRef LoadPopupScript(std::string_view path) {
  eng::lua::LuaHost& host = LuaManager::Inst()->Host();
  lua_State* L = host.L();
  if (!host.RunScript(path, 1)) {
    return {};  // the error is logged
  }
  eng::lua::LuaRef table;
  if (lua_istable(L, -1)) {
    table = eng::lua::LuaRef(L, -1);
  } else {
    LogW::Error("Lua popup: {0} returned {1}, not a table; the popup has no script", path,
                eng::lua::DescribeValue(L, -1));
  }
  lua_pop(L, 1);
  return table;
}

void CallPopupScript(const eng::lua::LuaRef& table, const char* name,
                     const std::shared_ptr<eng::ui::UIComponent>& ui, const std::any* param) {
  lua_State* L = table.state();
  if (L == nullptr || !table.IsLive()) { return; }
  eng::lua::LuaHost::From(L)->Protected(
      [&](lua_State* s) {
        table.Push(s);
        // The lookup stays inside the protected call because a metamethod on the table could raise
        // an error.
        lua_getfield(s, -1, name);
        if (!lua_isfunction(s, -1)) {
          // Drops both the non-function value and the table, so a missing hook leaves the stack as
          // it was.
          lua_pop(s, 2);
          return;
        }
        lua_insert(s, -2);  // the function, then the table as self
        PushUIObject(s, ui);
        // Counts self and ui; a param makes it three.
        int nargs = 2;
        if (param != nullptr) {
          eng::lua::PushAny(s, *param);
          ++nargs;
        }
        lua_call(s, nargs, 0);
      },
      std::string("popup ") + name);
}

eng::tween::TweenPtr PopupAnimateUnscaled::Start(eng::ui::UIComponent& com) {
  eng::tween::TweenPtr tween = PopupAnimateScaleUpDown::Start(com);
  if (tween) { tween->SetIgnoreTimeScale(true); }
  return tween;
}

}  // namespace game
