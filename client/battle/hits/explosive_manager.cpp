// The explosive manager: placement from the stage row, pooled models, blasts on the ground
// plane, cars set off by a blast, and the battle-end clear.
#include "client/battle/hits/explosive_manager.h"

#include <exception>
#include <utility>
#include "client/battle/actor/pooled_model.h"

#include "app_settings/stage_settings.h"
#include "client/audio/audio_type.h"
#include "client/battle/actor/scene_object_id.h"
#include "client/battle/effects/battle_sounds.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/hits/tag_class.h"
#include "client/battle/hits/trigger_notify_3d.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/singleton_rx.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/vo_level.h"
#include "client/resources/res_manager.h"
#include "client/settings/app_settings_helper.h"
#include "client/utils/pos_helper_config.h"
#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/physics/box_collider.h"

namespace game {

namespace {

// Turns the explosive ids of the stage row into pooled models and keeps their records in voDict
// under a unique id that also becomes the object's name. A struck object leads back to its record
// through that name, and Explode then kills the enemies in range, sets off cars and returns the
// model to the pool. Distances ignore height and stay squared, so they are compared with a squared
// range. Ids restart with each Reset, which therefore drops subscriptions and records along with
// them.
float SqrDistanceXZ(const glm::vec3& a, const glm::vec3& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

}  // namespace

ExplosiveManager::ExplosiveManager()
    : goPool(PooledModelState::MakePool(ObjectPoolIObservable::FromResources(), ResLoadType::Enemies)) {}

ExplosiveManager::~ExplosiveManager() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this); }
  SingletonRxExtends::DisposeAll(listIDispose);
}

void ExplosiveManager::OnCreate() {
  Singleton<ExplosiveManager>::OnCreate();
  RegisterHitComponents();  // explosive prefabs carry the marker; registering twice is harmless
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &ExplosiveManager::OnGameBattleEnd,
               "OnGameBattleEnd");
}

void ExplosiveManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  // This replaces the whole pool, and later recoveries go to the new one, so set the source before
  // any model is placed.
  goPool = PooledModelState::MakePool(std::move(source), ResLoadType::Enemies);
}

void ExplosiveManager::InitExplosive() {
  const std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
  const AppSettings::StageSetting* stage = level ? level->GetSetting() : nullptr;
  if (stage == nullptr) {
    LogW::Error("InitExplosive: no stage row for the current level");
    return;
  }
  for (const int id : stage->explosive_ids) {
    // The id is taken before the row is checked, so a skipped explosive still uses one up: for
    // setting ids 7, 8 and 9 with no row for 8, a fresh manager gives 7 the unique id 0 and 9 the
    // unique id 2.
    std::shared_ptr<ExplosiveVo> vo = GetVo(id);
    const AppSettings::ExplosiveSetting* row = vo->GetSetting();
    if (row == nullptr) {
      LogW::Error("stage.k row {0}: explosive {1} has no explosive.k row; skipped", stage->id, id);
      continue;
    }
    glm::vec3 start{0.0F};
    try {
      start = AppSettingsHelper::GetStartPosByConfigSettingString(row->explosive_posArr, kStartY);
    } catch (const std::exception& e) {
      LogW::Error("explosive.k row {0}: explosive_posArr '{1}' is not a position ({2}); skipped", id,
                  row->explosive_posArr, e.what());
      continue;
    }
    GenerateExplosivePrefab(std::move(vo), start);
  }
}

int ExplosiveManager::GetNextUniqueId() { return nextAutoGenId++; }

std::shared_ptr<ExplosiveVo> ExplosiveManager::GetVo(int settingId) {
  return std::make_shared<ExplosiveVo>(settingId, GetNextUniqueId());
}

void ExplosiveManager::GenerateExplosivePrefab(std::shared_ptr<ExplosiveVo> vo, const glm::vec3& startPos) {
  if (!vo) { return; }
  const AppSettings::ExplosiveSetting* row = vo->GetSetting();
  if (row == nullptr || row->explosive_prefabs.empty()) { return; }
  const std::string name = row->explosive_prefabs;
  // The lambda holds its own share of the record, which keeps it alive until the model arrives.
  // The record enters voDict only here, so a model that could not be made leaves no entry behind.
  auto on_go = [this, vo, startPos](const SceneObject& handle) {
    eng::GameObject* go = handle.Get();
    const AppSettings::ExplosiveSetting* r = vo->GetSetting();
    if (go == nullptr || r == nullptr) { return; }
    // GetVoBySceneObject depends on this name; renaming the object would cut it off from its
    // record.
    go->SetName(std::to_string(vo->GetUniqueId()));
    glm::vec3 euler{0.0F};
    try {
      euler = PosHelperConfig::GetVector3ByConfig(r->explosive_rotate);
    } catch (const std::exception& e) {
      // Unlike a bad position, a bad rotation does not drop the explosive: euler stays zero and
      // placement goes on.
      LogW::Error("explosive.k row {0}: explosive_rotate '{1}' is not a rotation ({2})", r->id,
                  r->explosive_rotate, e.what());
    }
    go->transform().SetLocalEulerAngles(euler);
    go->transform().SetLocalScale(glm::vec3(r->explosive_scale));
    go->transform().SetParent(ScenesManager::Inst()->GetGo3DParent(Go3DType::Explosive), false);
    go->transform().SetLocalPosition(startPos);
    // A pooled model may have been through CarBomb, which switches its collider off and plays the
    // after clip, so both are set back before the model is shown.
    if (r->type == 1) {
      if (auto* box = go->GetComponentInChildren<eng::BoxCollider>(true)) { box->SetEnabled(true); }
      if (auto* anim = go->GetComponentInChildren<eng::Animation>(true)) { anim->Play(r->bomb_before_anim); }
    }
    go->SetActive(true);
    vo->SetSelfGo(go);
    voDict[vo->GetUniqueId()] = vo;
  };
  auto on_error = [name](const eng::rx::Error&) {
    LogW::Error("explosive model '{0}' could not be made", name);
  };
  // The subscription is kept so that Reset or the destructor can end it; a delivery after that
  // would place a model into a finished battle or use a destroyed manager.
  listIDispose.push_back(goPool->Get(name).Subscribe(on_go, on_error));
}

ExplosiveVo* ExplosiveManager::GetVoBySceneObject(const eng::GameObject* go) const {
  const std::optional<int> id = SceneObjectId::Parse(go);
  if (!id) { return nullptr; }
  const auto it = voDict.find(*id);
  return it == voDict.end() ? nullptr : it->second.get();
}

void ExplosiveManager::Explode(ExplosiveVo* vo_in) {
  if (vo_in == nullptr) { return; }
  const auto found = voDict.find(vo_in->GetUniqueId());
  // Ids start again at 0 after Reset, so an old record can share its id with a new one; comparing
  // the pointers as well refuses the old one.
  if (found == voDict.end() || found->second.get() != vo_in) { return; }
  const std::shared_ptr<ExplosiveVo> vo = found->second;  // alive through the blast
  const AppSettings::ExplosiveSetting* row = vo->GetSetting();
  eng::GameObject* self = vo->GetSelfGo();
  // Without a row or a model there is nothing to blow up, so the record is dropped with no blast.
  if (row == nullptr || self == nullptr) {
    voDict.erase(found);
    return;
  }
  // With a range of 3, r2 is 9: an enemy offset by 2 in x and 2 in z gives 8 and is reached, one
  // offset by 3 and 1 gives 10 and is not. A distance equal to the range counts as reached.
  const float r2 = row->explosive_range * row->explosive_range;
  const glm::vec3 c = self->transform().position();

  // Kills run messages and gold flights; collect first so the enemy map may change meanwhile.
  std::vector<std::shared_ptr<EnemyVo>> reached;
  for (const auto& [id, enemy] : EnemyGenerateManager::Inst()->enemiesVoDict) {
    eng::GameObject* go = enemy->GetSelfGo();
    if (go == nullptr || !go->activeInHierarchy()) { continue; }
    if (SqrDistanceXZ(go->transform().position(), c) <= r2) { reached.push_back(enemy); }
  }
  for (const auto& enemy : reached) { enemy->BeBombed(); }

  // Handles are held instead of pointers, so a car that is gone by the time its turn comes is
  // skipped.
  std::vector<eng::Handle<eng::GameObject>> cars;
  for (eng::GameObject* car : eng::GameObject::FindGameObjectsWithTag(TagClass::car)) {
    auto* box = car->GetComponentInChildren<eng::BoxCollider>();
    if (box == nullptr || !box->enabled()) { continue; }
    // Measuring to the nearest point of the box lets a blast catch a car by its edge. For a car
    // whose centre is 4 away and whose near side is 2 away, a range of 3 passes with 4 <= 9, while
    // the centre would fail with 16.
    if (SqrDistanceXZ(box->ClosestPointOnBounds(c), c) <= r2) { cars.emplace_back(car); }
  }
  for (const auto& car : cars) {
    // CarBomb neither kills enemies nor calls Explode, so the chain stops at these cars.
    if (eng::GameObject* go = car.Get()) { CarBomb(go); }
  }

  EffectManager::Inst()->PlayEffect(row->effect_prefab, row->effect_hide_time, c);
  BattleSounds::Play3D(AudioIndex::AUDIO_FIGHT_EXPLOSION, self);

  if (vo->selfGo.IsAlive()) { goPool->Recover(row->explosive_prefabs, vo->selfGo); }
  vo->Dispose();
  // The entry is erased by id, not through the iterator found above, because the messages run by
  // the kills may have changed the map. Erasing an id that is no longer there does nothing.
  voDict.erase(vo->GetUniqueId());
}

void ExplosiveManager::CarBomb(eng::GameObject* carGo) {
  if (carGo == nullptr) { return; }
  auto* anim = carGo->GetComponentInChildren<eng::Animation>();
  ExplosiveVo* vo = GetVoBySceneObject(carGo);
  // A tagged car that has no record in voDict, or no animation, is left as it is.
  if (anim == nullptr || vo == nullptr) { return; }
  const AppSettings::ExplosiveSetting* row = vo->GetSetting();
  if (row == nullptr) { return; }
  anim->Play(row->bomb_after_anim);
  if (auto* marker = carGo->GetComponentInChildren<QuickFindScript>()) {
    const eng::Transform& t = marker->gameObject()->transform();
    EffectManager::Inst()->PlayEffectDelayTime(row->effect_prefab, row->effect_hide_time, t.position(), 0.0F,
                                               true, t.eulerAngles());
  }
  // The record stays in voDict after this, so the model is still recovered when the battle ends.
  if (auto* own = carGo->GetComponent<eng::BoxCollider>()) { own->SetEnabled(false); }
}

void ExplosiveManager::Reset() {
  nextAutoGenId = 0;
  // Pending deliveries end before the map is cleared, so none can add a record afterwards. Models
  // are not returned here; callers deal with them first, while the records still hold their
  // handles.
  SingletonRxExtends::DisposeAll(listIDispose);
  voDict.clear();
}

void ExplosiveManager::OnGameBattleEnd(bool /*isSucc*/) {
  for (auto& [id, vo] : voDict) {
    const AppSettings::ExplosiveSetting* row = vo->GetSetting();
    if (row != nullptr && vo->selfGo.IsAlive()) { goPool->Recover(row->explosive_prefabs, vo->selfGo); }
  }
  Reset();
}

void ExplosiveManager::Dispose() {
  // Here the pool itself is reset, so models are not recovered one by one as they are at a
  // battle's end.
  goPool->Reset();
  for (auto& [id, vo] : voDict) { vo->Dispose(); }
  Reset();
}

}  // namespace game
