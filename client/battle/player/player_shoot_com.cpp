// The shot marker: placed at a touch, hidden after whole seconds of shoot_ui_hide_time.
#include "client/battle/player/player_shoot_com.h"

#include "app_settings/global_settings.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/timing/schedule_manager.h"
#include "client/utils/pos_helper.h"

namespace game {

namespace {

Action HideAction(PlayerShootCom* com) { return Action::Of(com, &PlayerShootCom::Dispose, "Dispose"); }

}  // namespace

PlayerShootCom::~PlayerShootCom() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this);
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(HideAction(this)); }
}

void PlayerShootCom::Init(const glm::vec2& screenPos) {
  isDispose = false;
  if (ui_com) {
    if (eng::ui::UIComponent* parent = ui_com->parent()) {
      const eng::ui::Vec2 p = PosHelper::GetUiLocalPosByWorldScreenPos({screenPos.x, screenPos.y}, *parent);
      // Centred on the point: the marker is a crosshair over what the finger aims at.
      ui_com->SetXY(p.x - ui_com->width() * 0.5F, p.y - ui_com->height() * 0.5F);
    }
    ui_com->SetVisible(true);
  }
  ResetMsg();
  const AppSettings::GlobalSetting* row = AppSettings::GlobalSettings::Get(1);
  // Whole seconds only: 0.9 hides at once, 1.5 after one second.
  const int seconds = row != nullptr ? static_cast<int>(row->shoot_ui_hide_time) : 0;
  ScheduleManager::Inst()->Once(seconds * 1000, HideAction(this));
}

void PlayerShootCom::ResetMsg() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this);
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_DISPOSE, this, this, &PlayerShootCom::Dispose, "Dispose");
}

void PlayerShootCom::ClearMsg() { MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this); }

void PlayerShootCom::Dispose() {
  if (isDispose) { return; }
  isDispose = true;
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(HideAction(this)); }
  if (ui_com) {
    if (ui_com->b_t_anim != nullptr) { ui_com->b_t_anim->Stop(); }
    ui_com->SetVisible(false);
  }
  AbsCom<UI_ComShoot>::Dispose();
  if (recover) { recover(this); }
}

}  // namespace game
