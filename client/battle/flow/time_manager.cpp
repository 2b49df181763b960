// The battle clock (see time_manager.h).
#include "client/battle/flow/time_manager.h"

#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/rx/frame_sources.h"

namespace game {

TimeManager::~TimeManager() {
  if (timeDisposable) timeDisposable->Dispose();
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::GAME_BATTLE_START, this);
    MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  }
}

void TimeManager::OnCreate() {
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_START, this, this, &TimeManager::BattleStart, "BattleStart");
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &TimeManager::BattleEnd, "BattleEnd");
}

void TimeManager::BattleStart() {
  // A second start without an end restarts the clock: a clock left running would never be
  // stopped and would bump the shared count twice a second.
  if (timeDisposable) timeDisposable->Dispose();
  timeCnt = 0;
  timeDisposable = eng::rx::Interval(1.0).Subscribe([this](const int64_t&) {
    ++timeCnt;
    MsgCenter::N(TypeMsgIds::UI_TIME_REFRESH, MsgArgs{timeCnt});
  });
}

void TimeManager::BattleEnd(bool /*isSucc*/) {
  if (timeDisposable) timeDisposable->Dispose();
  timeDisposable = nullptr;
}

}  // namespace game
