// Floating damage numbers: the root's one-time creation and the three number styles.
#include "client/battle/effects/hud_text_manager.h"

#include <cmath>

#include <fmt/format.h>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_manager.h"
#include "client/resources/runtime_res_load_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace game {

HudTextManager::~HudTextManager() { MsgCenter::R(TypeMsgIds::GAME_BATTLE_START, this); }

void HudTextManager::OnCreate() {
  Singleton<HudTextManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, this, &HudTextManager::StartGame);
}

void HudTextManager::StartGame() {
  if (HUDRoot || loading_) return;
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
  if (HUDRoot) return;
  eng::GameObject* root = ResManager::Inst()->GetNewPrefabGO(kRootUrl, ResLoadType::Effect);
  if (root == nullptr) return;               // logged by the resource manager
  eng::GameObject::DontDestroyOnLoad(root);  // made once for the program
  root_ = root;
  if (resolver_) HUDRoot = resolver_(root);
  if (!HUDRoot) LogW::Warning("HudTextManager: {0} has no floating-text component", kRootUrl);
}

std::string HudTextManager::FormatNumber(float value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e9F) {
    return fmt::format("{}", static_cast<long long>(value));
  }
  return fmt::format("{}", value);
}

void HudTextManager::Show(eng::Transform* target, const HudTextInfo& info) {
  if (!HUDRoot) {
    if (!warned_) LogW::Warning("HudTextManager: no floating-text root yet, number skipped");
    warned_ = true;
    return;
  }
  if (target == nullptr) return;
  HUDRoot(target, info);
}

void HudTextManager::ShowWhiteDamage(eng::Transform* target, float damage) {
  HudTextInfo info;
  info.text = "-" + FormatNumber(damage);
  info.color = eng::Color::White();
  info.size = 30;
  info.speed = HUDRoot ? eng::Engine::Get().random().Range(1.2F, 2.0F) : 0.0F;
  info.verticalAcceleration = 0.1F;
  info.verticalFactorScale = 0.5F;
  info.side = HudTextSide::Up;
  info.verticalPositionOffset = 0.1F;
  Show(target, info);
}

void HudTextManager::ShowRedDamage(eng::Transform* target, float damage) {
  if (!HUDRoot) {
    Show(target, {});  // skipped; the side only turns for numbers really shown
    return;
  }
  HudTextInfo info;
  info.text = "- " + FormatNumber(damage);
  info.color = {1.0F, 0.0F, 0.0F, 1.0F};
  info.size = 60;
  info.speed = 1.2F;
  info.verticalAcceleration = 0.1F;
  info.side = isLeft ? HudTextSide::LeftUp : HudTextSide::RightUp;
  isLeft = !isLeft;
  info.animation = HudTextAnimation::BigToSmall;
  info.verticalPositionOffset = 0.01F;
  info.verticalFactorScale = 0.8F;
  info.extraDelay = 0.2F;
  info.extraFloatSpeed = 0.5F;
  Show(target, info);
}

void HudTextManager::ShowGreenDamage(eng::Transform* target, float amount) {
  HudTextInfo info;
  info.text = "+" + FormatNumber(amount);
  info.color = {0.0F, 1.0F, 0.0F, 1.0F};
  info.size = 80;
  info.verticalPositionOffset = 0.1F;
  Show(target, info);
}

}  // namespace game
