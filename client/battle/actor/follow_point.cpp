// World point -> UI point through the main camera and the UI root.
#include "client/battle/actor/follow_point.h"

#include "engine/render/camera.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_root.h"

namespace game {

// Chains three conversions, world to screen to root to parent; AbsNpcCom::RxRefresh leaves its
// widget as it was when the result is empty.
std::optional<eng::ui::Vec2> FollowPoint::UiPointOf(const glm::vec3& world,
                                                    const eng::ui::UIComponent* parent) {
  eng::Camera* camera = eng::Camera::main();
  if (camera == nullptr) { return std::nullopt; }
  const glm::vec3 screen = camera->WorldToScreenPoint(world);
  // A negative z lies behind the camera; exactly 0 still passes.
  if (screen.z < 0.0F) { return std::nullopt; }
  eng::ui::UIRoot& root = eng::ui::UIRoot::Inst();
  const eng::ui::Vec2 root_point = root.ScreenToRoot({screen.x, screen.y});
  // The point is already in root coordinates here.
  if (parent == nullptr || parent == &root) { return root_point; }
  return parent->RootToLocal(root_point);
}

}  // namespace game
