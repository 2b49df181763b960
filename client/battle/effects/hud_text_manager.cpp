// Floating damage numbers: the root's one-time creation and the three number styles.
#include "client/battle/effects/hud_text_manager.h"

#include <cmath>

#include <fmt/format.h>

#include "client/battle/effects/effect_components.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_manager.h"
#include "client/resources/runtime_res_load_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"

namespace game {

using eng::hudtext::HudTextAnimation;
using eng::hudtext::HudTextRoot;
using eng::hudtext::HudTextSettings;
using eng::hudtext::HudTextSide;

// The battle start message sets off a load of the root resource, and its callback makes the root
// object and keeps a handle to the text component. The three damage styles each fill a settings
// object and pass it to Show, which drops the number when the handle is dead and otherwise
// refreshes the root's view of the main camera first. The loading flag and the handle together
// keep a second root from being made.
HudTextManager::~HudTextManager() { MsgCenter::R(TypeMsgIds::GAME_BATTLE_START, this); }

void HudTextManager::OnCreate() {
  Singleton<HudTextManager>::OnCreate();
  RegisterEffectComponents();  // the root's prefab names HudTextRoot; registering twice is harmless
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, this, &HudTextManager::StartGame, "StartGame");
}

void HudTextManager::StartGame() {
  // The handle is checked, not a flag, so a root that has been destroyed is loaded again at the
  // next battle start.
  if (HasRoot() || loading_) { return; }
  // Set before the request, so that a callback running at once can still clear it.
  loading_ = true;
  RuntimeResLoadManager::Inst()->GetEffectRes(
      kRootUrl, [this](const ResObject&) { OnRootLoaded(); },
      [this](const ResObject&) {
        loading_ = false;  // the next battle start tries again
        LogW::Warning("HudTextManager: the floating-text root {0} could not be loaded", kRootUrl);
      });
}

void HudTextManager::OnRootLoaded() {
  loading_ = false;
  if (HasRoot()) { return; }
  eng::GameObject* root = ResManager::Inst()->GetNewPrefabGO(kRootUrl, ResLoadType::Effect);
  if (root == nullptr) {
    return;  // logged by the resource manager
  }
  eng::GameObject::DontDestroyOnLoad(root);  // made once for the program
  HUDRoot = root->GetComponentInChildren<HudTextRoot>(true);
  if (!HasRoot()) { LogW::Warning("HudTextManager: {0} has no floating-text component", kRootUrl); }
}

std::string HudTextManager::FormatNumber(float value) {
  // Whole values below 1e9 in size lose their decimals through the integer cast, so 7.0 gives "7"
  // and 7.5 stays "7.5". The finite and size checks come first to keep the cast within range.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e9F) {
    return fmt::format("{}", static_cast<long long>(value));
  }
  return fmt::format("{}", value);
}

void HudTextManager::Show(eng::Transform* target, const HudTextSettings& info) {
  HudTextRoot* root = HUDRoot.Get();
  if (root == nullptr) {
    if (!warned_) { LogW::Warning("HudTextManager: no floating-text root yet, number skipped"); }
    // Not cleared again, so the warning appears once in the manager's life.
    warned_ = true;
    return;
  }
  if (target == nullptr) { return; }
  // Texts float in the plane the main camera sees, and carry its screen point for drawing.
  if (eng::Camera* camera = eng::Camera::main()) {
    root->options().viewRight = camera->transform().right();
    root->options().viewUp = camera->transform().up();
    // The projector is kept by the root beyond this call, so it holds a handle and gives no point
    // once the camera is gone.
    eng::Handle<eng::Camera> cam(camera);
    root->SetProjector([cam](const glm::vec3& world) -> std::optional<glm::vec3> {
      const eng::Camera* c = cam.Get();
      if (c == nullptr) { return std::nullopt; }
      const glm::vec3 screen = c->WorldToScreenPoint(world);
      // A point level with the camera or behind it has no usable screen position.
      if (screen.z <= 0.0F) { return std::nullopt; }
      return screen;
    });
  }
  root->Show(target, info);
}

void HudTextManager::ShowWhiteDamage(eng::Transform* target, float damage) {
  // Empty settings are enough here because Show returns before it reads them; leaving early also
  // saves a random draw.
  if (!HasRoot()) { return Show(target, {}); }
  HudTextSettings info;
  info.text = "-" + FormatNumber(damage);
  info.color = {1.0F, 1.0F, 1.0F, 1.0F};
  info.size = 30.0F;
  info.speed = eng::Engine::Get().random().Range(1.2F, 2.0F);
  info.verticalAcceleration = 0.1F;
  info.verticalFactorScale = 0.5F;
  info.side = HudTextSide::Up;
  info.verticalPositionOffset = 0.1F;
  Show(target, info);
}

void HudTextManager::ShowRedDamage(eng::Transform* target, float damage) {
  if (!HasRoot()) {
    return Show(target, {});  // skipped; the side only turns for numbers shown
  }
  HudTextSettings info;
  info.text = "- " + FormatNumber(damage);
  info.color = {1.0F, 0.0F, 0.0F, 1.0F};
  info.size = 60.0F;
  info.speed = 1.2F;
  info.verticalAcceleration = 0.1F;
  // Sides alternate: with isLeft starting true, the first number goes up left, the second up
  // right.
  info.side = isLeft ? HudTextSide::LeftUp : HudTextSide::RightUp;
  isLeft = !isLeft;
  info.animationType = HudTextAnimation::BigToSmall;
  info.verticalPositionOffset = 0.01F;
  info.verticalFactorScale = 0.8F;
  info.extraDelay = 0.2F;
  info.extraFloatSpeed = 0.5F;
  Show(target, info);
}

void HudTextManager::ShowGreenDamage(eng::Transform* target, float amount) {
  HudTextSettings info;  // the package's own speed
  info.text = "+" + FormatNumber(amount);
  info.color = {0.0F, 1.0F, 0.0F, 1.0F};
  info.size = 80.0F;
  info.verticalPositionOffset = 0.1F;
  Show(target, info);
}

}  // namespace game
