// Static placement and text helpers for views, popups and the scripts.
#pragma once

#include <string>
#include <type_traits>

#include "engine/ui/ui_object.h"
#include "engine/ui/ui_text_field.h"

namespace eng {
class GameObject;
}  // namespace eng

namespace game {

class UIHelper {
 public:
  // Gives the first renderer under go a copy of the built-in role-portrait material
  // ("Shaders/RoleUI") that keeps the renderer's own main texture. Errors are logged.
  static void ChangeRoleUIShader(eng::GameObject* go);
  // Template variable "v" = the value's text, then the variables are shown.
  static void SetTextVar(eng::ui::UITextField& textField, const std::string& value);
  template <class V, class = std::enable_if_t<std::is_arithmetic_v<V>>>
  static void SetTextVar(eng::ui::UITextField& textField, V value) {
    SetTextVar(textField, NumberText(static_cast<double>(value)));
  }
  // On a root taller than the design height, moves ui down by half the extra height (or, with
  // a maxBottom smaller than that, by twice the half minus maxBottom).
  static void AdoptScreen(eng::ui::UIObject& ui, int maxBottom = 0);
  // Moves ui down by half of (root height - ui height), or by ui height - maxBottom when that
  // half exceeds a non-zero maxBottom.
  static void AdoptScreen2(eng::ui::UIObject& ui, int maxBottom = 0);
  // touchPos (global) lies in the rectangle of gObject's size centred on the global position
  // of gObject's local origin (its top-left corner).
  static bool IsInGObjectRect(eng::ui::Vec2 touchPos, const eng::ui::UIObject& gObject);

  // Shortest text of a number ("3", "0.5").
  static std::string NumberText(double value);
};

}  // namespace game
