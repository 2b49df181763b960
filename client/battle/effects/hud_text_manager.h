// Floating damage numbers over enemies. The floating-text root is made once for the program
// from the effect resource "HudText/HUDText" when the first battle starts; numbers asked for
// before it exists are skipped (logged once), since there is nothing to show them with.
// The root's text facility is reached through a resolver, so any floating-text component works.
#pragma once

#include <functional>
#include <string>

#include "client/core/singleton.h"
#include "engine/core/handle.h"
#include "engine/render/color.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game {

enum class HudTextSide { Up, LeftUp, RightUp };
enum class HudTextAnimation { None, BigToSmall };

// One floating text, with every setting the battle uses. A zero speed means the package's own.
struct HudTextInfo {
  std::string text;
  eng::Color color = eng::Color::White();
  int size = 30;
  float speed = 0.0F;
  float verticalAcceleration = 0.0F;
  float verticalFactorScale = 1.0F;
  HudTextSide side = HudTextSide::Up;
  float verticalPositionOffset = 0.0F;
  HudTextAnimation animation = HudTextAnimation::None;
  float extraDelay = 0.0F;
  float extraFloatSpeed = 0.0F;
};

class HudTextManager : public Singleton<HudTextManager> {
 public:
  static constexpr const char* kRootUrl = "HudText/HUDText";
  // Shows one text for a target; what the root object's floating-text component offers.
  using ShowText = std::function<void(eng::Transform* target, const HudTextInfo& info)>;
  // Finds the text facility on a freshly made root object; an empty answer means it has none.
  using RootResolver = std::function<ShowText(eng::GameObject* root)>;

  ~HudTextManager() override;
  void OnCreate() override;

  // On GAME_BATTLE_START: loads and makes the root when there is none yet.
  void StartGame();

  void ShowWhiteDamage(eng::Transform* target, float damage);
  void ShowRedDamage(eng::Transform* target, float damage);
  void ShowGreenDamage(eng::Transform* target, float amount);

  void SetRootResolver(RootResolver resolver) { resolver_ = std::move(resolver); }
  bool HasRoot() const { return static_cast<bool>(HUDRoot); }
  eng::GameObject* rootObject() const { return root_.Get(); }

  // "7" for a whole number, "7.5" otherwise.
  static std::string FormatNumber(float value);

  ShowText HUDRoot;
  bool isLeft = true;  // side of the next critical number

 private:
  void Show(eng::Transform* target, const HudTextInfo& info);
  void OnRootLoaded();

  RootResolver resolver_;
  eng::Handle<eng::GameObject> root_;
  bool loading_ = false;
  bool warned_ = false;
};

}  // namespace game
