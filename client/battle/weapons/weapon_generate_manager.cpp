// Weapon models: pooled by name, hung under actors, all returned when a battle ends.
#include "client/battle/weapons/weapon_generate_manager.h"

#include <exception>
#include <string>
#include "client/battle/actor/pooled_model.h"

#include "client/battle/actor/scene_object_id.h"
#include "client/core/msg_center.h"
#include "client/core/singleton_rx.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_manager.h"
#include "engine/core/game_object.h"

namespace game {

// Lends pooled weapon models to actors and takes them back when the battle ends. A request
// subscribes to the pool; on arrival the model is named by its record's id, hung under the parent
// and entered in two places. weaponVoDict maps ids to live records for lookup and loses an entry
// as soon as its record is disposed, while attached_ keeps the model until the battle's end.
// Records are raw pointers owned elsewhere, so a callback must check the alive token before it
// touches one.
WeaponGenerateManager::WeaponGenerateManager()
    : weaponGoPool(PooledModelState::MakePool(ObjectPoolIObservable::FromResources(), ResLoadType::Weapons)) {
}

WeaponGenerateManager::~WeaponGenerateManager() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  SingletonRxExtends::DisposeAll(listIDispose);
}

void WeaponGenerateManager::OnCreate() {
  Singleton<WeaponGenerateManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &WeaponGenerateManager::OnGameBattleEnd,
               "OnGameBattleEnd");
}

void WeaponGenerateManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  weaponGoPool = PooledModelState::MakePool(std::move(source), ResLoadType::Weapons);
}

void WeaponGenerateManager::GenerateWeaponPrefab(WeaponVo* weaponVo, eng::Transform* parent) {
  if (weaponVo == nullptr || parent == nullptr) { return; }
  const AppSettings::WeaponSetting* row = weaponVo->GetSetting();
  if (row == nullptr) {
    LogW::Error("weapon.k has no row {0} (weapon of record {1})", weaponVo->settingId, weaponVo->uniqueId);
    return;
  }
  const std::string name = row->prefab;
  if (name.empty()) { return; }
  const float scale = row->weapon_scale;
  std::weak_ptr<bool> alive = weaponVo->AliveToken();
  // The parent is held by handle, not by pointer, because it may be destroyed before the model
  // arrives.
  SceneObject parent_handle(parent->gameObject());
  auto on_go = [this, weaponVo, alive, parent_handle, name, scale](const SceneObject& handle) {
    eng::GameObject* go = handle.Get();
    if (go == nullptr) { return; }
    eng::GameObject* parent_go = parent_handle.Get();
    auto token = alive.lock();
    // A failed lock means the record was destroyed, a false value that it was disposed; both are
    // tested before weaponVo is dereferenced.
    if (!token || !*token || parent_go == nullptr) {
      // The actor went before its weapon arrived: keep the model for the next one.
      weaponGoPool->Recover(name, handle);
      return;
    }
    go->SetName(std::to_string(weaponVo->uniqueId));
    go->transform().SetLocalScale(glm::vec3(scale));
    go->transform().SetLocalPosition(glm::vec3(0.0F));
    go->transform().SetParent(&parent_go->transform(), false);
    go->SetActive(true);
    weaponVo->SetSelfGo(go);
    // Applies the effect state asked for while there was no model; it needs SetSelfGo first.
    weaponVo->ShowOrHideEffect(weaponVo->isNeedShowOrHideEffect);
    weaponVoDict[weaponVo->uniqueId] = weaponVo;
    attached_.push_back({name, handle});
  };
  auto on_error = [name](eng::rx::Error e) {
    LogW::Error("weapon model {0}: {1}", name, eng::rx::ErrorText(e));
  };
  listIDispose.push_back(weaponGoPool->Get(name).Subscribe(on_go, on_error));
}

WeaponVo* WeaponGenerateManager::GetVoBySceneObject(const eng::GameObject* obj) const {
  const std::optional<int> id = SceneObjectId::Parse(obj);
  if (!id) { return nullptr; }
  const auto it = weaponVoDict.find(*id);
  return it == weaponVoDict.end() ? nullptr : it->second;
}

void WeaponGenerateManager::Forget(const WeaponVo* weaponVo) {
  if (weaponVo == nullptr) { return; }
  const auto it = weaponVoDict.find(weaponVo->uniqueId);
  // Ids restart after a battle, so an old record 0 may be disposed when a new record 0 holds the
  // key; comparing pointers keeps the new entry.
  if (it != weaponVoDict.end() && it->second == weaponVo) { weaponVoDict.erase(it); }
}

void WeaponGenerateManager::OnGameBattleEnd(bool /*isSucc*/) {
  auto out = std::move(attached_);
  attached_.clear();
  // Goes through attached_, not weaponVoDict, because models of disposed records are no longer in
  // the map but still have to go back.
  for (const Attached& a : out) {
    if (a.go.Get() != nullptr) { weaponGoPool->Recover(a.prefab, a.go); }
  }
  Reset();
}

void WeaponGenerateManager::Reset() {
  WeaponVo::ResetUniqueIdCounter();
  SingletonRxExtends::DisposeAll(listIDispose);
  weaponVoDict.clear();
}

void WeaponGenerateManager::Dispose() {
  weaponGoPool->Reset();
  // Iterates over a copy, since each Dispose calls Forget, which erases from weaponVoDict and
  // would invalidate the loop's iterator.
  for (auto& [id, vo] : std::map<int, WeaponVo*>(weaponVoDict)) { vo->Dispose(); }
  attached_.clear();
  Reset();
}

}  // namespace game
