// The player's battle life: creation, touches into shots, damage, reload requests and reset.
#include "client/battle/player/self_battle_player_manager.h"

#include <exception>
#include <string>
#include "client/battle/actor/pooled_model.h"

#include "client/audio/audio_type.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/effects/shake_camera.h"
#include "client/battle/flow/battle_end.h"
#include "client/battle/hits/hit_manager.h"
#include "client/battle/player/player_input_controller.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/bullet_vo.h"
#include "client/core/msg_center.h"
#include "client/core/singleton_rx.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_manager.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"

#include "app_settings/global_settings.h"

namespace game {

namespace {

// Carries the player through one battle. InitPlayer makes the record and the input object and
// requests the model from the pool; the state controller is built when the model arrives, and
// until then touches, reloads and death requests do nothing. A touch turns the model, schedules a
// delayed shot and raises a resting player; the shot runs the hit test and takes a round.
// GAME_BATTLE_END leads to Reset, which takes all this down, while the pool is kept for the next
// battle.
Action ShotAction(SelfBattlePlayerManager* m) {
  return Action::Of(m, &SelfBattlePlayerManager::ShowHitEffect, "ShowHitEffect");
}

}  // namespace

SelfBattlePlayerManager::SelfBattlePlayerManager()
    : playerGoPool(PooledModelState::MakePool(ObjectPoolIObservable::FromResources(), ResLoadType::Player)) {}

SelfBattlePlayerManager::~SelfBattlePlayerManager() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(ShotAction(this)); }
  // Members are destroyed in reverse order of declaration, which would take the record before the
  // controller that reads it, so the controller is dropped here first.
  stateMac.reset();
  SingletonRxExtends::DisposeAll(listIDispose);
}

void SelfBattlePlayerManager::OnCreate() {
  Singleton<SelfBattlePlayerManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &SelfBattlePlayerManager::OnGameBattleEnd,
               "OnGameBattleEnd");
}

void SelfBattlePlayerManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  // Replaces the whole pool. Call it between battles: a model taken from the earlier pool would
  // otherwise be recovered into the new one.
  playerGoPool = PooledModelState::MakePool(std::move(source), ResLoadType::Player);
}

PlayerInputController* SelfBattlePlayerManager::GetInputController() const {
  eng::GameObject* go = playerInputController.Get();
  return go != nullptr ? go->GetComponent<PlayerInputController>() : nullptr;
}

void SelfBattlePlayerManager::InitPlayer() {
  // Comes before the model request, whose callbacks compare their record with this one to tell
  // whether they still belong to the current battle.
  curSelfPlayerVo = NpcVo<AppSettings::GlobalSelfSetting, WeaponVo>::Make<SelfPlayerVo>();
  ScenesManager::Inst()->GetLevelInfo();
  eng::GameObject* input_go = eng::GameObject::Create("PlayerInputController");
  input_go->AddComponent<PlayerInputController>();
  playerInputController = input_go;

  SelfPlayerVo* vo = curSelfPlayerVo.get();
  vo->Reset();
  const AppSettings::GlobalSelfSetting* row = vo->GetSetting();
  if (row == nullptr) {
    EndWithoutPlayer("global_self.k has no row 1");
    return;
  }
  const std::string name = row->player_prefab;
  if (name.empty()) {
    EndWithoutPlayer("global_self.k row 1: player_prefab is empty");
    return;
  }
  const float scale = row->player_scale;
  // The raw vo serves as the mark of this battle's request and is used as a record only after it
  // has matched the current one. The name and scale are copied, so the callback does not need the
  // row.
  auto on_go = [this, vo, name, scale](const SceneObject& handle) {
    eng::GameObject* go = handle.Get();
    if (go == nullptr) { return; }
    // A model arriving after its battle was reset goes back to the pool unused.
    if (curSelfPlayerVo.get() != vo) {
      playerGoPool->Recover(name, handle);
      return;
    }
    go->transform().SetLocalEulerAngles(glm::vec3(0.0F));
    go->transform().SetLocalScale(glm::vec3(scale));
    go->SetName(name);
    go->SetActive(true);
    go->transform().SetParent(ScenesManager::Inst()->GetGo3DParent(Go3DType::Player), false);
    go->transform().SetLocalPosition(vo->GetStartLocalPosition());
    // The order matters: the controller's constructor finds the animator through the record's
    // model, so the model is set first.
    vo->SetSelfGo(go);
    stateMac = std::make_unique<PlayerStateController>(0);
  };
  auto on_error = [this, vo, name](eng::rx::Error e) {
    if (curSelfPlayerVo.get() != vo) {
      return;  // a later battle's player is on its way
    }
    EndWithoutPlayer("global_self.k row 1: player_prefab '" + name + "': " + eng::rx::ErrorText(e));
  };
  // Kept so that Reset can drop a request that is still loading.
  listIDispose.push_back(playerGoPool->Get(name).Subscribe(on_go, on_error));
}

void SelfBattlePlayerManager::EndWithoutPlayer(const std::string& why) {
  // A battle without a player never ends by itself: end it as lost, with the cause. Later in
  // the frame, so the HUD showing it (which starts the player) has finished its set-up.
  LogW::Error("The player cannot be made ({0}); the battle ends", why);
  ScheduleManager::Inst()->callLater(Action::Of(this, &SelfBattlePlayerManager::EndBattleWithoutPlayer,
                                                "SelfBattlePlayerManager.EndBattleWithoutPlayer"));
}

void SelfBattlePlayerManager::EndBattleWithoutPlayer() {
  // Checked again because this runs later: the record may have been reset, the model may have
  // arrived or the battle may have ended meanwhile.
  if (curSelfPlayerVo == nullptr || curSelfPlayerVo->GetSelfGo() != nullptr || BattleEnd::IsEnded()) {
    return;
  }
  BattleEnd::End(false);
}

void SelfBattlePlayerManager::OnTouchEnterScreen(const glm::vec2& screenPos) {
  if (!stateMac) { return; }
  // Stored in every state, and read only when a shot fires. If a second touch comes while a shot
  // is waiting, that shot hits the newer point.
  curAttackScenePos = screenPos;
  const AllNpcState s = stateMac->curState;
  // Ducking, reloading and dying take no shot.
  if (s == AllNpcState::PlayerDownIdle || s == AllNpcState::PlayerUp || s == AllNpcState::PlayerAttack) {
    if (curSelfPlayerVo) { curSelfPlayerVo->RotateTowardsEndPos(screenPos); }
    const AppSettings::GlobalSetting* global = AppSettings::GlobalSettings::Get(1);
    // Taken as whole milliseconds: 120.7 becomes 120, and a missing row gives 0.
    const int delay = global != nullptr ? static_cast<int>(global->playerEffectDelayShowTime) : 0;
    ScheduleManager::Inst()->Once(delay, ShotAction(this));
  }
  // Only a resting player starts to rise; a touch during the rise or the attack just adds its
  // shot.
  if (s == AllNpcState::PlayerDownIdle) { stateMac->SwitchState(AllNpcState::PlayerUp, true); }
}

void SelfBattlePlayerManager::OnTouchExitScreen() {
  // A finger lifted during the rise changes nothing here; the enter of PlayerAttack checks the
  // touch flag itself.
  if (stateMac && stateMac->curState == AllNpcState::PlayerAttack && !stateMac->IsDispose()) {
    stateMac->SwitchState(AllNpcState::PlayerDown, true);
  }
}

void SelfBattlePlayerManager::ShowHitEffect() {
  BattleSounds::Play2D(AudioIndex::AUDIO_FIGHT_SHOT);
  HitManager::Inst()->HitScenePoint(curAttackScenePos);
  // The round is taken when the shot goes off, not at the touch, and the count stops at 0.
  if (curSelfPlayerVo && curSelfPlayerVo->bulletCnt.Value() > 0) { curSelfPlayerVo->ReduceBullet(); }
}

void SelfBattlePlayerManager::PlayerBeHit(const BulletVo* bulletVo) {
  if (bulletVo == nullptr || !curSelfPlayerVo) { return; }
  const AppSettings::BulletSetting* row = bulletVo->GetSetting();
  BattleSounds::Play2D(AudioIndex::AUDIO_FIGHT_IMPACT);
  // A bullet without a row does 0 damage but still gives the sound, the shake and the red flash.
  curSelfPlayerVo->BeHit(row != nullptr ? row->damage : 0);
  SetCritCameraFade();
  MsgCenter::N(TypeMsgIds::UI_REFRESH_BE_HIT_RED);
}

void SelfBattlePlayerManager::PlayerChangeBullet() {
  if (!stateMac || !curSelfPlayerVo) { return; }
  // A full magazine refuses the reload: 30 of 30 does nothing, 29 of 30 reloads.
  if (curSelfPlayerVo->bulletCnt.Value() >= curSelfPlayerVo->GetMagazineSize()) { return; }
  // Repeated presses must not restart the clip and its timer.
  if (stateMac->curState == AllNpcState::PlayerChangeBullet) { return; }
  stateMac->SwitchState(AllNpcState::PlayerChangeBullet, true);
}

void SelfBattlePlayerManager::PlayerDeath() {
  if (stateMac) { stateMac->SwitchState(AllNpcState::PlayerDeath, true); }
}

void SelfBattlePlayerManager::SetCritCameraFade() {
  if (cameraShake.Get() == nullptr) {
    eng::GameObject* go = curSelfPlayerVo ? curSelfPlayerVo->GetSelfGo() : nullptr;
    if (go == nullptr) { return; }
    // The component stays on the pooled model, so one added in an earlier battle is found again
    // instead of adding a second.
    ShakeCamera* shake = go->GetComponent<ShakeCamera>();
    cameraShake = shake != nullptr ? shake : go->AddComponent<ShakeCamera>();
  }
  if (ShakeCamera* shake = cameraShake.Get()) { shake->isshakeCamera = true; }
}

bool SelfBattlePlayerManager::IsNowCanAttak() const {
  const PlayerInputController* input = GetInputController();
  // False without an input object, which also makes the attack check bring the player down.
  return input != nullptr && input->isNowCanAttak;
}

bool SelfBattlePlayerManager::IdHideen() const { return !stateMac || stateMac->IsHidden(); }

void SelfBattlePlayerManager::OnGameBattleEnd(bool /*isSucc*/) { Reset(); }

void SelfBattlePlayerManager::Reset() {
  if (eng::GameObject* input_go = playerInputController.Get()) {
    // Sampling ends before the object is destroyed, so no touch comes in while the rest is taken
    // down.
    if (PlayerInputController* input = input_go->GetComponent<PlayerInputController>()) { input->Dispose(); }
    eng::GameObject::Destroy(input_go);
  }
  playerInputController = nullptr;
  if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->Clear(ShotAction(this)); }
  if (stateMac) {
    // Goes before the record, which the states look up through the manager.
    stateMac->Dispose();
    stateMac.reset();
  }
  curAttackScenePos = glm::vec2(0.0F);
  if (curSelfPlayerVo) {
    // The model and row are read before Dispose, so returning the model does not depend on what a
    // disposed record still holds.
    eng::GameObject* go = curSelfPlayerVo->GetSelfGo();
    const AppSettings::GlobalSelfSetting* row = curSelfPlayerVo->GetSetting();
    curSelfPlayerVo->Dispose();
    // Recovered under the prefab name it was requested with, so the next battle's Get can find it.
    if (go != nullptr && row != nullptr) { playerGoPool->Recover(row->player_prefab, SceneObject(go)); }
    curSelfPlayerVo.reset();
  }
  SingletonRxExtends::DisposeAll(listIDispose);
  cameraShake = nullptr;
}

void SelfBattlePlayerManager::Dispose() {
  // Reset comes first so that the model in use is back in the pool before the pool itself is
  // reset.
  Reset();
  playerGoPool->Reset();
}

}  // namespace game
