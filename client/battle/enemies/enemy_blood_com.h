// The health bar floating over a recently hit enemy, made, pooled and kept by the battle HUD
// (one per enemy id). Each hit refreshes it and restarts its hide timer; it follows the
// enemy's "bloodPos" child every third frame and goes back to the HUD when it disposes.
#pragma once

#include <functional>

#include "client/core/abs_com.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "ui_binders/common_binder.h"

namespace game {

class EnemyVo;

class EnemyBloodCom : public AbsCom<UI_ComEnemyBlood> {
 public:
  static constexpr const char* kAnchorPath = "bloodPos";

  ~EnemyBloodCom() override;

  // Shows the bar for vo (starting to follow it when it was disposed), sets its progress to the
  // health left and restarts the hide timer of enemy_blood_showTime whole seconds.
  void RefreshUI(const EnemyVo* vo);
  void RefreshBloodPos();
  // Removes the GAME_BATTLE_DISPOSE observer and the pending hide.
  void ClearMsg() override;
  // Hides, releases observers and subscriptions and hands the bar back to the HUD; once.
  void Dispose() override;

  int enemyUniqueId = 0;
  bool isDispose = true;
  eng::Handle<eng::GameObject> target;  // the enemy's model, not owned
  // Set by the HUD that pooled the bar: called with enemyUniqueId when the bar disposes, to take
  // it back (the battle code does not include the HUD).
  std::function<void(int)> onDispose;
};

}  // namespace game
