// A popup whose behaviour is a Lua script: the C++ class gives the popup manager its component
// (a generated UI class) and flags; the script at a path returns a table whose OnPopup(self,
// ui, param) and OnPopdown(self, ui) run when the popup opens and closes (each optional). The
// script runs once, when the popup is first made; errors are logged and the popup still opens
// and closes. Its opening animation runs on unscaled time, so a popup that stops game time (the
// settings popup over a battle) still opens.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "client/ui/abs_special_popup_panel.h"
#include "client/ui/popup_animate_scale_up_down.h"
#include "engine/lua/lua_bind.h"

namespace eng::ui {
class UIComponent;
}

namespace game {

// The script's table (null, the error logged, when it fails or returns no table).
eng::lua::LuaRef LoadPopupScript(std::string_view path);
// table.name(table, ui[, param]) when the table has that function; errors are logged.
void CallPopupScript(const eng::lua::LuaRef& table, const char* name,
                     const std::shared_ptr<eng::ui::UIComponent>& ui, const std::any* param);

// The default scale-up opening, on unscaled time.
class PopupAnimateUnscaled : public PopupAnimateScaleUpDown {
 protected:
  eng::tween::TweenPtr Start(eng::ui::UIComponent& com) override;
};

template <class T>
class LuaPopupPanel : public AbsSpecialPopupPanel<T> {
 public:
  explicit LuaPopupPanel(std::string_view script) : script_path_(script) {}

  void InitAll() override {
    this->_popupAnimate = std::make_unique<PopupAnimateUnscaled>();
    AbsSpecialPopupPanel<T>::InitAll();
    script_ = LoadPopupScript(script_path_);
  }
  void OnPopup(const std::any& param) override {
    AbsSpecialPopupPanel<T>::OnPopup(param);
    CallPopupScript(script_, "OnPopup", this->display, &param);
  }
  void OnPopdown() override {
    CallPopupScript(script_, "OnPopdown", this->display, nullptr);
    AbsSpecialPopupPanel<T>::OnPopdown();
  }
  const eng::lua::LuaRef& Script() const { return script_; }

 private:
  std::string script_path_;
  eng::lua::LuaRef script_;
};

}  // namespace game
