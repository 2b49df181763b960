// Touch sampling for the player: every second frame on the physics step, never while paused.
#include "client/battle/player/player_input_controller.h"

#include <glm/vec2.hpp>

#include "client/battle/player/self_battle_player_manager.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/rx/frame_sources.h"

namespace game {

// Polls the touch and turns it into enter and exit calls on the player manager, spaced by the
// weapon's cooldown. The subscription captures this object, so it is dropped on destroy and on
// Dispose; starting again drops the old one first, or the cooldown would drain twice as fast.
void PlayerInputController::Start() {
  DisposeList();
  listDisposes.push_back(eng::rx::EveryFixedUpdate()
                             .Where([](int64_t) { return !Const::IsPause(); })
                             .SampleFrame(2)
                             .Subscribe([this](int64_t) { RxRefresh(); }));
}

void PlayerInputController::OnDestroy() { DisposeList(); }

void PlayerInputController::RxRefresh() {
  eng::Engine& engine = eng::Engine::Get();
  // Two fixed steps per sample: with attackCd 0.1 and a 0.02 step the timer goes 0.06, 0.02,
  // -0.02, so the third sample may fire.
  if (atkTimer > 0.0F) { atkTimer -= 2.0F * engine.time().fixedDeltaTime; }
  SelfBattlePlayerManager* manager = SelfBattlePlayerManager::Inst();
  const eng::Input& input = engine.input();
  // Tested before the cooldown, so a lifted finger is reported even while the timer runs.
  if (!input.GetMouseButton(0)) {
    isNowCanAttak = false;
    manager->OnTouchExitScreen();
    return;
  }
  if (atkTimer > 0.0F) { return; }
  const glm::vec2 pos = input.mousePosition();
  if (MsgCenter::G<bool>(TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, MsgArgs(pos))) { return; }
  const AppSettings::WeaponSetting* row = manager->curSelfPlayerVo && manager->curSelfPlayerVo->weaponVo
                                              ? manager->curSelfPlayerVo->weaponVo->GetSetting()
                                              : nullptr;
  atkTimer = row != nullptr ? row->attackCd : 0.0F;
  isNowCanAttak = true;
  manager->OnTouchEnterScreen(pos);
}

void PlayerInputController::Dispose() {
  DisposeList();
  isNowCanAttak = false;
  gameObject()->SetActive(false);
}

void PlayerInputController::DisposeList() {
  // Emptied before disposing, so a nested call finds no entries to dispose twice.
  auto list = std::move(listDisposes);
  listDisposes.clear();
  for (auto& d : list) {
    if (d) { d->Dispose(); }
  }
}

}  // namespace game
