// Conversions between screen points (pixels, origin bottom-left), UI-root points (design
// units, origin top-left of the UI root) and UI objects' local spaces, plus the settings
// parsers. The conversions through the main camera are added with the camera.
#pragma once

#include "client/utils/pos_helper_config.h"
#include "engine/ui/ui_object.h"

namespace game {

class PosHelper : public PosHelperConfig {
 public:
  // A UI-root point in parent's local coordinates.
  static eng::ui::Vec2 GetUiLocalPosByUiScreenPos(eng::ui::Vec2 uiRootPos, const eng::ui::UIObject& parent);
  // A screen point: y flipped (screen height - y), root global-to-local, then into parent.
  static eng::ui::Vec2 GetUiLocalPosByWorldScreenPos(eng::ui::Vec2 screenPos,
                                                     const eng::ui::UIObject& parent);
  // The object's position taken as a root point, to global, then y flipped back to a screen point.
  static eng::ui::Vec2 GetUiObjectScreenPoint(const eng::ui::UIObject& obj);
};

}  // namespace game
