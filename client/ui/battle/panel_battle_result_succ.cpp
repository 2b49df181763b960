// The success page of the result popup.
#include "client/ui/battle/panel_battle_result_succ.h"

#include "client/player/proxy_player.h"
#include "client/utils/ui_kit_extends.h"

namespace game {

void PanelBattleResultSucc::OnPopup(const std::any& param) {
  PanelBattleResult::OnPopup(param);
  // The win advances the stored stage once (and the save writes it).
  if (VOPlayer* player = ProxyPlayer::Inst()->VOPlayer()) { player->PassCurLevel(); }
  if (ui && ui->b_t_succ != nullptr) { UiKitExtends::PlayOnce(*ui->b_t_succ); }
}

void PanelBattleResultSucc::BindUI() {
  if (ui) { BindButtons(ui->b_btn_back_succ, ui->b_btn_next); }
}

}  // namespace game
