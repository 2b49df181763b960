// The battle clock (see time_manager.h).
#include "client/battle/flow/time_manager.h"

#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "client/battle/weapons/bullet_vo.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/engine.h"
#include "engine/rx/frame_sources.h"

namespace game {

// Counts seconds between the battle's start and end messages, and holds the scheduler's clock
// while the application is paused. OnCreate connects both messages and the engine's pause signal;
// the destructor undoes that and hands back a time scale still held. The pause token is used only
// on the engine that issued it, hence the comparison with the current one.
TimeManager::~TimeManager() {
  if (timeDisposable) { timeDisposable->Dispose(); }
  if (eng::Engine* engine = eng::Engine::Current(); engine != nullptr && engine == pauseEngine_) {
    engine->onApplicationPause.Disconnect(pauseToken_);
  }
  if (heldScale_ && ScheduleManager::HasInstance()) { ScheduleManager::Inst()->SetTimeScale(*heldScale_); }
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::GAME_BATTLE_START, this);
    MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  }
}

void TimeManager::OnCreate() {
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, this, &TimeManager::BattleStart, "BattleStart");
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &TimeManager::BattleEnd, "BattleEnd");
  if (eng::Engine* engine = eng::Engine::Current()) {
    pauseEngine_ = engine;
    pauseToken_ = engine->onApplicationPause.Connect([this](bool paused) { OnApplicationPause(paused); });
    // An application already paused at this point is held at once, without waiting for the next
    // signal.
    if (engine->IsApplicationPaused()) { OnApplicationPause(true); }
  }
}

void TimeManager::OnApplicationPause(bool paused) {
  ScheduleManager* schedule = ScheduleManager::Inst();
  // heldScale_ doubles as the paused flag. Without the test, a second pause signal would store the
  // 0 set by the first, and resuming would leave the clock stopped. With a scale of 1.5, pausing
  // stores 1.5 and sets 0; resuming sets 1.5 and empties the field.
  if (paused && !heldScale_) {
    heldScale_ = schedule->timeScale();
    schedule->SetTimeScale(0.0F);
  } else if (!paused && heldScale_) {
    schedule->SetTimeScale(*heldScale_);
    heldScale_.reset();
  }
  const SelfPlayerVo* vo = SelfBattlePlayerManager::HasInstance()
                               ? SelfBattlePlayerManager::Inst()->curSelfPlayerVo.get()
                               : nullptr;
  // Health is logged as -1 when there is no player record.
  LogW::Info("TimeManager: {0} at {1} s of the battle, player health {2}, bullets fired {3}",
             paused ? "paused" : "resumed", timeCnt, vo != nullptr ? vo->curHp.Value() : -1,
             BulletVo::PeekNextUniqueId());
}

void TimeManager::BattleStart() {
  // A second start without an end restarts the clock: a clock left running would never be
  // stopped and would bump the shared count twice a second.
  if (timeDisposable) { timeDisposable->Dispose(); }
  timeCnt = 0;
  timeDisposable = eng::rx::Interval(1.0).Subscribe([this](const int64_t&) {
    // The count rises before it is sent, so the first refresh of a battle carries 1, not 0.
    ++timeCnt;
    MsgCenter::N(TypeMsgIds::UI_TIME_REFRESH, MsgArgs{timeCnt});
  });
}

void TimeManager::BattleEnd(bool /*isSucc*/) {
  if (timeDisposable) { timeDisposable->Dispose(); }
  timeDisposable = nullptr;
}

}  // namespace game
