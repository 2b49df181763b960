// The enemy health bar: progress from the record's health, following the model's "bloodPos"
// child, hidden after enemy_blood_showTime whole seconds without a hit.
#include "client/battle/enemies/enemy_blood_com.h"

#include "app_settings/global_settings.h"
#include "client/battle/actor/follow_point.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/core/callback.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/timing/schedule_manager.h"
#include "engine/rx/frame_sources.h"
#include "engine/rx/observable.h"
#include "engine/ui/ui_progress_bar.h"

namespace game {

namespace {
constexpr int kFollowEveryFrames = 3;
}

EnemyBloodCom::~EnemyBloodCom() {
  // The HUD's pool destroys bars at the end of the run: only the registrations go.
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this); }
  if (ScheduleManager::HasInstance()) {
    ScheduleManager::Inst()->Clear(CallbackId::Of(this, &EnemyBloodCom::Dispose));
  }
}

void EnemyBloodCom::ClearMsg() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this); }
  if (ScheduleManager::HasInstance()) {
    ScheduleManager::Inst()->Clear(CallbackId::Of(this, &EnemyBloodCom::Dispose));
  }
}

void EnemyBloodCom::RefreshUI(const EnemyVo* vo) {
  if (vo == nullptr) { return; }
  enemyUniqueId = vo->GetUniqueId();
  if (isDispose) {
    isDispose = false;
    // Built once: the stream keeps no state outside its subscriptions.
    static const eng::rx::Observable<int64_t> follow_ticks =
        eng::rx::EveryFixedUpdate()
            .Where([](int64_t) { return !Const::IsPause(); })
            .SampleFrame(kFollowEveryFrames);
    listDisposes.push_back(follow_ticks.Subscribe([this](int64_t) { RefreshBloodPos(); }));
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_DISPOSE, this, this, &EnemyBloodCom::Dispose, "Dispose");
    target = vo->selfGo;
    RefreshBloodPos();
    if (ui_com) { ui_com->SetVisible(true); }
  } else if (!(target == vo->selfGo)) {
    // Ids start again each battle: a bar still shown under this id follows the new enemy.
    target = vo->selfGo;
    RefreshBloodPos();
  }
  const int total = vo->GetTotalHP();
  if (ui_com && ui_com->b_prg_blood != nullptr) {
    const double ratio =
        total > 0 ? static_cast<double>(vo->curHp) / static_cast<double>(total) * 100.0 : 0.0;
    ui_com->b_prg_blood->SetValue(ratio);
  }
  const Action hide = Action::Of(this, &EnemyBloodCom::Dispose, "Dispose");
  ScheduleManager::Inst()->Clear(hide);
  const int seconds = static_cast<int>(AppSettings::GlobalSetting::enemy_blood_showTime_());
  ScheduleManager::Inst()->Once(seconds * 1000, hide);
}

void EnemyBloodCom::RefreshBloodPos() {
  eng::GameObject* go = target.Get();
  if (go == nullptr || !ui_com) { return; }
  eng::Transform* anchor = go->transform().Find(kAnchorPath);
  const glm::vec3 world = (anchor != nullptr ? *anchor : go->transform()).position();
  if (const auto point = FollowPoint::UiPointOf(world, ui_com->parent())) {
    ui_com->SetXY(point->x, point->y);
  }
}

void EnemyBloodCom::Dispose() {
  if (isDispose) { return; }
  isDispose = true;
  if (ui_com) { ui_com->SetVisible(false); }
  AbsCom<UI_ComEnemyBlood>::Dispose();
  target = {};
  if (onDispose) { onDispose(enemyUniqueId); }
}

}  // namespace game
