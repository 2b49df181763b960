// Floating damage numbers over enemies. The floating-text root is made once for the program
// from the effect resource "HudText/HUDText" when the first battle starts; numbers asked for
// before it exists are skipped (logged once), since there is nothing to show them with.
#pragma once

#include <string>

#include "client/core/singleton.h"
#include "engine/core/handle.h"
#include "engine/hudtext/hud_text_root.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game {

class HudTextManager : public Singleton<HudTextManager> {
 public:
  static constexpr const char* kRootUrl = "HudText/HUDText";

  ~HudTextManager() override;
  void OnCreate() override;

  // On GAME_BATTLE_START: loads and makes the root when there is none yet.
  void StartGame();

  void ShowWhiteDamage(eng::Transform* target, float damage);
  void ShowRedDamage(eng::Transform* target, float damage);
  void ShowGreenDamage(eng::Transform* target, float amount);

  bool HasRoot() const { return HUDRoot.IsAlive(); }

  // "7" for a whole number, "7.5" otherwise.
  static std::string FormatNumber(float value);

  // The root object's floating-text component; it persists across scene loads.
  eng::Handle<eng::hudtext::HudTextRoot> HUDRoot;
  bool isLeft = true;  // side of the next critical number

 private:
  void Show(eng::Transform* target, const eng::hudtext::HudTextSettings& info);
  void OnRootLoaded();

  bool loading_ = false;
  bool warned_ = false;
};

}  // namespace game
