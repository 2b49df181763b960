// Screen and UI coordinate conversions.
#include "client/utils/pos_helper.h"

#include "client/diagnostics/log_w.h"
#include "client/utils/ui_kit_extends.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_root.h"

namespace game {

eng::ui::Vec2 PosHelper::GetUiLocalPosByUiScreenPos(eng::ui::Vec2 uiRootPos,
                                                    const eng::ui::UIObject& parent) {
  // The point must already be in root units; a raw screen point belongs in
  // GetUiLocalPosByWorldScreenPos, which converts it first.
  return parent.RootToLocal(uiRootPos);
}

eng::ui::Vec2 PosHelper::GetUiLocalPosByWorldScreenPos(eng::ui::Vec2 screenPos,
                                                       const eng::ui::UIObject& parent) {
  const auto& root = eng::ui::UIRoot::Inst();
  return parent.RootToLocal(root.ScreenToRoot(screenPos));
}

namespace {
// Looks the camera up on each call and keeps no pointer, so a change of main camera takes effect
// at once. Callers must handle null; what names the calling method in the log.
const eng::Camera* MainCamera(const char* what) {
  const eng::Camera* camera = eng::Camera::main();
  if (camera == nullptr) {
    LogW::Error("PosHelper.{0}: no main camera (an enabled camera tagged MainCamera)", what);
  }
  return camera;
}
}  // namespace

glm::vec3 PosHelper::GetScreenPointOf3DWorldPos(const glm::vec3& world_pos) {
  const eng::Camera* camera = MainCamera("GetScreenPointOf3DWorldPos");
  // A missing camera yields the zero vector, so conversions built on this one carry on with it.
  return camera != nullptr ? camera->WorldToScreenPoint(world_pos) : glm::vec3(0.0F);
}

eng::ui::Vec2 PosHelper::GetUiScreenPosBy3DWorldPos(const glm::vec3& world_pos) {
  const glm::vec3 screen = GetScreenPointOf3DWorldPos(world_pos);
  // The depth is dropped here. Without a camera the screen point (0, 0) is still converted, which
  // gives the root point of the bottom-left screen corner.
  return eng::ui::UIRoot::Inst().ScreenToRoot({screen.x, screen.y});
}

eng::ui::Vec2 PosHelper::GetUiLocalPosBy3DWorldPos(const glm::vec3& world_pos,
                                                   const eng::ui::UIObject& parent) {
  // Chains world to screen, screen to root, then root to parent, so the missing-camera case
  // behaves as in GetUiScreenPosBy3DWorldPos.
  return GetUiLocalPosByUiScreenPos(GetUiScreenPosBy3DWorldPos(world_pos), parent);
}

glm::vec3 PosHelper::Get3DWorldPosByUiObject(const eng::ui::UIObject& obj, float z_dis) {
  const eng::ui::Vec2 screen = eng::ui::UIRoot::Inst().GlobalToScreen(UiKitExtends::GetXYGlobal(obj));
  const eng::Camera* camera = MainCamera("Get3DWorldPosByUiObject");
  // A screen point alone names a whole line of world points; z_dis picks the one at that depth.
  return camera != nullptr ? camera->ScreenToWorldPoint({screen.x, screen.y, z_dis}) : glm::vec3(0.0F);
}

eng::ui::Vec2 PosHelper::GetUiObjectScreenPoint(const eng::ui::UIObject& obj) {
  // Reads xy() as it stands, while Get3DWorldPosByUiObject first goes through the object's parent
  // with GetXYGlobal.
  return eng::ui::UIRoot::Inst().RootToScreen(obj.xy());
}

}  // namespace game
