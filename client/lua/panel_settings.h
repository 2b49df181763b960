// The settings and pause popup of the scripted menus ("PanelSettings" of the "Menus" package):
// music and sound switches, resume, back to the lobby. Its behaviour is Lua/menu/settings.lua;
// scripts open it by name (GlobalHelper.OpenPanel("PanelSettings", {inBattle = true})).
#pragma once

#include "client/lua/lua_popup_panel.h"
#include "ui_binders/menus_binder.h"

namespace game {

class PanelSettings : public LuaPopupPanel<UI_PanelSettings> {
 public:
  static constexpr std::string_view kScript = "menu/settings.lua";
  PanelSettings() : LuaPopupPanel<UI_PanelSettings>(kScript) {}
};

}  // namespace game
