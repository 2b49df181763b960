// The fail page of the result popup.
#include "client/ui/battle/panel_battle_result_fail.h"

namespace game {

void PanelBattleResultFail::BindUI() {
  if (ui) { BindButtons(ui->b_btn_back_fail, ui->b_btn_restart); }
}

}  // namespace game
