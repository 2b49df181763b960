// Conversions between screen points (pixels, origin bottom-left), UI-root points (design
// units, origin top-left of the UI root) and UI objects' local spaces, plus the settings
// parsers. World points go through the main camera (tag "MainCamera"); without one the
// conversions log an error and give the origin.
#pragma once

#include <glm/vec3.hpp>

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

  // [SECTION] through the main camera
  // The screen point (x, y pixels, z depth along the view) of a world point.
  static glm::vec3 GetScreenPointOf3DWorldPos(const glm::vec3& world_pos);
  // The UI-root point of a world point: screen point, y flipped, root global-to-local.
  static eng::ui::Vec2 GetUiScreenPosBy3DWorldPos(const glm::vec3& world_pos);
  // Where a world point lies inside parent.
  static eng::ui::Vec2 GetUiLocalPosBy3DWorldPos(const glm::vec3& world_pos, const eng::ui::UIObject& parent);
  // The object's global position as a screen point, then the world point at depth z_dis.
  static glm::vec3 Get3DWorldPosByUiObject(const eng::ui::UIObject& obj, float z_dis);
};

}  // namespace game
