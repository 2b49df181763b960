// The fail page of the result popup: back to the lobby, or restart with the stage after the one
// that was lost.
#pragma once

#include "client/ui/battle/panel_battle_result.h"

namespace game {

class PanelBattleResultFail : public PanelBattleResult {
 public:
  PanelBattleResultFail() { isFail = true; }
  void BindUI() override;
};

}  // namespace game
