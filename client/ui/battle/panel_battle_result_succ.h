// The success page of the result popup: on opening it advances the stored stage once and plays
// its title transition; its buttons go back to the lobby or on to the next stage.
#pragma once

#include "client/ui/battle/panel_battle_result.h"

namespace game {

class PanelBattleResultSucc : public PanelBattleResult {
 public:
  void OnPopup(const std::any& param) override;
  void BindUI() override;
};

}  // namespace game
