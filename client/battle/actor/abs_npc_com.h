// A UI widget that follows an actor on screen: every third displayed frame (physics step,
// skipped while paused) it moves to the UI point of the actor's model, 60 units above it, and
// disposes itself once the model is gone or inactive, or when the battle's widgets are
// disposed (GAME_BATTLE_DISPOSE). Created disposed: Init puts it to use.
#pragma once

#include "client/battle/actor/follow_point.h"
#include "client/core/abs_com.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/rx/frame_sources.h"
#include "engine/rx/observable.h"

namespace game {

template <class T>
class AbsNpcCom : public AbsCom<T> {
 public:
  ~AbsNpcCom() override { ClearMsg(); }

  void ClearMsg() override { MsgCenter::R(TypeMsgIds::GAME_BATTLE_DISPOSE, this, this, &AbsNpcCom::Dispose); }
  void ResetMsg() override {
    MsgCenter::A(TypeMsgIds::GAME_BATTLE_DISPOSE, this, this, &AbsNpcCom::Dispose, "Dispose");
  }
  void Dispose() override {
    isDispose = true;
    if (this->ui_com) { this->ui_com->SetVisible(false); }
    AbsCom<T>::Dispose();
  }
  virtual void Init() {
    isDispose = false;
    this->listDisposes.push_back(eng::rx::EveryFixedUpdate()
                                     .Where([](int64_t) { return !Const::IsPause(); })
                                     .SampleFrame(3)
                                     .Subscribe([this](int64_t) { RxRefresh(); }));
    ResetMsg();
  }
  virtual void RxRefresh() {
    eng::GameObject* go = selfGo.Get();
    if (go == nullptr || !go->activeInHierarchy()) {
      Dispose();
      return;
    }
    if (!this->ui_com) { return; }
    if (const auto point = FollowPoint::UiPointOf(go->transform().position(), this->ui_com->parent())) {
      this->ui_com->SetXY(point->x + kOffsetX, point->y + kOffsetY);
      this->ui_com->SetVisible(true);
    }
  }

  static constexpr float kOffsetX = 0.0F;
  static constexpr float kOffsetY = -60.0F;

  eng::Handle<eng::GameObject> selfGo;  // the followed model, not owned
  bool isDispose = true;
};

}  // namespace game
