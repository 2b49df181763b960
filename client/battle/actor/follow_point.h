// Where a world point shows in the UI: through the main camera to a screen point, then into
// the UI root (y down) and into a container's coordinates. Used by the widgets that follow
// actors.
#pragma once

#include <optional>

#include <glm/vec3.hpp>

#include "engine/ui/ui_types.h"

namespace eng::ui {
class UIComponent;
}

namespace game {

struct FollowPoint {
  // The point in parent's coordinates (the root's when parent is null); none without a main
  // camera or for a point behind it.
  static std::optional<eng::ui::Vec2> UiPointOf(const glm::vec3& world, const eng::ui::UIComponent* parent);
};

}  // namespace game
