// The two result popups share one component (page 0: fail, page 1: success) and one set of
// actions: back to the lobby, or the next battle. "Next" always starts the stage after the one
// that was played (its id kept when the battle started), in the stage table's id order, the
// first after the last, however the stored stage moved in between.
#pragma once

#include <any>

#include "client/ui/abs_special_popup_panel.h"
#include "ui_binders/common_binder.h"

namespace game {

class PanelBattleResult : public AbsSpecialPopupPanel<UI_PanelBattleResultFail> {
 public:
  // Not modal and full-screen, then the common initialisation (centred, hidden when
  // overlaid, default scale animation).
  void InitAll() override;
  // Base open (BindUI, InitMsg), then the page of isFail.
  void OnPopup(const std::any& param) override;

  // GAME_BATTLE_DISPOSE, UI_CHANGE_SCENE_TO_MAIN, then close.
  void OnBackToMain();
  // Stores the next stage into the player record, loads the scene, then closes and sends
  // UI_CHANGE_SCENE_TO_BATTLE.
  void OnNextStage();
  // The id after playedId in the stage table's order, the first after the last; playedId when
  // the table is empty.
  static int NextStageId(int playedId);

  bool isFail = false;

 protected:
  // True for the first press of back or next since the panel opened; later presses (a second
  // tap while the next scene loads) are ignored, so a battle never starts twice.
  bool TakePress();
  // The page's line: gold earned and battle time on a win, the kills still needed on a loss.
  void ShowSummary();
  bool pressed_ = false;

  void BindButtons(UI_BtnWithTxt* back, UI_BtnWithTxt* next);
};

}  // namespace game
