// Shared behaviour of the two result popups (see panel_battle_result.h).
#include "client/ui/battle/panel_battle_result.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app_settings/stage_settings.h"
#include "client/audio/audio_type.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/flow/time_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_level.h"
#include "client/ui/views/str.h"
#include "engine/rx/disposable.h"

namespace game {

namespace {
// Shows the outcome of a battle and leads the player out of it. Each opening plays a sound, picks
// the page and fills in the summary, all chosen by isFail. Both button handlers go through
// TakePress, so only the first press counts until the popup opens again. The click connections
// live in listDisposes, which the base class empties on closing.
constexpr int kPageFail = 0;
constexpr int kPageSucc = 1;

// A null button gives an empty disposable, which BindButtons leaves out of the list. The weak
// pointer keeps the subscription from holding the button alive and makes disposal a no-op once it
// is gone.
eng::rx::Disposable ClickSubscription(UI_BtnWithTxt* button, std::function<void()> fn) {
  if (button == nullptr) { return nullptr; }
  auto token = button->OnClick(std::move(fn));
  std::weak_ptr<eng::ui::UIObject> weak = button->shared_from_this();
  return eng::rx::MakeDisposable([weak, token] {
    if (auto b = weak.lock()) { b->onClick.Disconnect(token); }
  });
}
}  // namespace

void PanelBattleResult::InitAll() {
  // The flags must be set before the base call, which reads _isFullScreen to size the component.
  _isModal = false;
  _isFullScreen = true;
  AbsPopup::InitAll();
}

void PanelBattleResult::OnPopup(const std::any& param) {
  pressed_ = false;
  AbsSpecialPopupPanel<UI_PanelBattleResultFail>::OnPopup(param);
  BattleSounds::Play2D(isFail ? AudioIndex::AUDIO_FIGHT_LOSE : AudioIndex::AUDIO_FIGHT_WIN);
  if (ui && ui->b_c_showStyle != nullptr) {
    ui->b_c_showStyle->SetSelectedIndex(isFail ? kPageFail : kPageSucc);
  }
  ShowSummary();
}

void PanelBattleResult::ShowSummary() {
  if (!ui) { return; }
  if (isFail) {
    // How far the player got: the kills the stage still wanted.
    const std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
    // The current level's settingId is used only when no played stage is recorded (id 0).
    const AppSettings::StageSetting* row = AppSettings::StageSettings::Get(
        BattleEnd::PlayedStageId() != 0 ? BattleEnd::PlayedStageId() : (level ? level->settingId : 0));
    const SelfPlayerVo* vo = SelfBattlePlayerManager::HasInstance()
                                 ? SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get()
                                 : nullptr;
    // A target of 30 with 28 kills leaves 2. Kills past the target give 0, as does a missing row;
    // without a player object the whole target is left.
    const int left =
        std::max(0, (row != nullptr ? row->target_enemy_num : 0) - (vo != nullptr ? vo->hasKillNum : 0));
    if (ui->b_txt_failTip != nullptr) {
      ui->b_txt_failTip->SetText(left == 1 ? std::string(STR::Result_Fail_One)
                                           : LogW::Format(STR::Result_Fail_Many, left));
    }
    return;
  }
  const int seconds = TimeManager::HasInstance() ? TimeManager::Inst()->timeCnt : 0;
  char clock[16];
  // 125 seconds is shown as 2:05.
  std::snprintf(clock, sizeof clock, "%d:%02d", seconds / 60, seconds % 60);
  if (ui->b_txt_succTip != nullptr) {
    ui->b_txt_succTip->SetText(LogW::Format(STR::Result_Succ, BattleEnd::EarnedGold(), std::string(clock)));
  }
}

// Closing the popup disconnects these clicks, so this has to run on every opening, not once at
// initialisation.
void PanelBattleResult::BindButtons(UI_BtnWithTxt* back, UI_BtnWithTxt* next) {
  if (auto d = ClickSubscription(back, [this] { OnBackToMain(); })) { listDisposes.push_back(std::move(d)); }
  if (auto d = ClickSubscription(next, [this] { OnNextStage(); })) { listDisposes.push_back(std::move(d)); }
}

bool PanelBattleResult::TakePress() {
  if (pressed_) {
    LogW::Info("PanelBattleResult: a second press while the first is under way is ignored");
    return false;
  }
  pressed_ = true;
  return true;
}

void PanelBattleResult::OnBackToMain() {
  if (!TakePress()) { return; }
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_DISPOSE);
  MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN);
  OnBtnClose();
}

// Follows the order of the settings table, not id + 1. With ids 1, 2, 5, stage 2 leads to 5, while
// 5 (the last) and an unknown 9 both lead back to 1. An empty table returns the played id
// unchanged.
int PanelBattleResult::NextStageId(int playedId) {
  const std::vector<int> ids = AppSettings::StageSettings::GetIds();
  if (ids.empty()) { return playedId; }
  const auto it = std::find(ids.begin(), ids.end(), playedId);
  if (it == ids.end() || std::next(it) == ids.end()) { return ids.front(); }
  return *std::next(it);
}

void PanelBattleResult::OnNextStage() {
  if (!TakePress()) { return; }
  VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
  if (player == nullptr) {
    LogW::Error("PanelBattleResult: no player record; the next stage cannot be chosen");
    return;
  }
  // Count from the stage that was played: the success panel has already advanced the stored
  // level in place, and adding one more would skip a stage.
  int played = BattleEnd::PlayedStageId();
  if (played == 0 && player->levelInfo.Value()) { played = player->levelInfo.Value()->settingId; }
  player->levelInfo.SetValue(std::make_shared<VOLevel>(NextStageId(played)));
  // Closing and the change to the battle wait in this callback, so the popup stays up until it
  // runs.
  ScenesManager::Inst()->LoadScene([this] {
    OnBtnClose();
    MsgCenter::N(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE);
  });
}

}  // namespace game
