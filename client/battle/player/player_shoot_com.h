// The shot marker: a pooled UI widget over UI_ComShoot placed at a touched screen point, shown
// for whole seconds of shoot_ui_hide_time and taken down on GAME_BATTLE_DISPOSE. Disposal stops
// its transition and hands it back through the recover function (the HUD's marker pool).
#pragma once

#include <functional>

#include <glm/vec2.hpp>

#include "client/core/abs_com.h"
#include "ui_binders/common_binder.h"

namespace game {

class PlayerShootCom : public AbsCom<UI_ComShoot> {
 public:
  using RecoverFunc = std::function<void(PlayerShootCom*)>;

  PlayerShootCom() = default;
  ~PlayerShootCom() override;

  // Centres the marker on the UI point of screenPos, shows it and schedules its disposal.
  void Init(const glm::vec2& screenPos);
  void ResetMsg() override;
  void ClearMsg() override;
  // Once per use: stops b_t_anim, hides, releases, then the recover function.
  void Dispose() override;
  bool IsDispose() const { return isDispose; }

  // Set by whoever pools the markers (the battle HUD).
  RecoverFunc recover;
  bool isDispose = true;
};

}  // namespace game
