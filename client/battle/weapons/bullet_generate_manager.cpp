// Enemy bullets: records, pooled models, launch and return.
#include "client/battle/weapons/bullet_generate_manager.h"

#include <charconv>
#include <exception>
#include <string>
#include "client/battle/actor/pooled_model.h"

#include "engine/core/transform.h"

#include "client/battle/actor/scene_object_id.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/bullet_move_controller.h"
#include "client/core/msg_center.h"
#include "client/core/singleton_rx.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_manager.h"
#include "engine/core/game_object.h"

namespace game {

namespace {

// The name is the decimal id given at creation; the object is already off when it comes back.
std::optional<int> IdOfName(const std::string& name) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The whole name must parse: "7" gives 7, while an empty name, "7a" or a number too large for
  // int gives no id.
  if (name.empty() || ec != std::errc() || ptr != name.data() + name.size()) { return std::nullopt; }
  return value;
}

std::string PrefabOf(const BulletVo& vo) {
  const AppSettings::BulletSetting* row = vo.GetSetting();
  return row != nullptr ? row->prefab_name : std::string();
}

}  // namespace

BulletGenerateManager::BulletGenerateManager()
    : goPool(PooledModelState::MakePool(ObjectPoolIObservable::FromResources(), ResLoadType::Bullets)) {}

// OnCreate registered this object as a listener and the pending model callbacks capture this, so
// both ties are cut before the members are destroyed.
BulletGenerateManager::~BulletGenerateManager() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  SingletonRxExtends::DisposeAll(listIDispose);
}

void BulletGenerateManager::OnCreate() {
  Singleton<BulletGenerateManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &BulletGenerateManager::OnGameBattleEnd,
               "OnGameBattleEnd");
}

void BulletGenerateManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  // Builds a new pool in place of the current one, so free models held by the old pool are not
  // carried over.
  goPool = PooledModelState::MakePool(std::move(source), ResLoadType::Bullets);
}

std::shared_ptr<BulletVo> BulletGenerateManager::GeneratePrefab(int bulletSettingId,
                                                                const glm::vec3& startPos) {
  // Tested before the record is made, so a missing row does not use up an id from the shared
  // counter.
  if (AppSettings::BulletSettings::Get(bulletSettingId) == nullptr) {
    LogW::Error("bullet.k has no row {0}: no bullet fired", bulletSettingId);
    return nullptr;
  }
  auto vo = std::make_shared<BulletVo>(bulletSettingId);
  // The record is returned even if its model has yet to arrive or the row names no prefab, so the
  // caller cannot assume it is in voDict.
  GeneratePrefab(vo, startPos);
  return vo;
}

void BulletGenerateManager::GeneratePrefab(std::shared_ptr<BulletVo> bulletVo, const glm::vec3& startPos) {
  if (!bulletVo) { return; }
  const AppSettings::BulletSetting* row = bulletVo->GetSetting();
  if (row == nullptr) {
    LogW::Error("bullet.k has no row {0}: no bullet fired", bulletVo->settingId);
    return;
  }
  const std::string& name = row->prefab_name;
  if (name.empty()) { return; }
  const float scale = row->bullet_scale;
  // A pooled object is launched at once; the stream (and its subscription) only for a new one.
  if (const SceneObject free = goPool->TakeFree(name)) {
    Launch(free, bulletVo, startPos, scale);
    return;
  }
  // The callback holds its own share of the record, which keeps it alive while the model is on its
  // way; it enters voDict in Launch.
  auto on_go = [this, bulletVo, startPos, scale](const SceneObject& handle) {
    Launch(handle, bulletVo, startPos, scale);
  };
  auto on_error = [name](eng::rx::Error e) {
    LogW::Error("bullet model {0}: {1}", name, eng::rx::ErrorText(e));
  };
  // Kept so that Reset and the destructor can dispose of a request whose model has not arrived.
  listIDispose.push_back(goPool->Get(name).Subscribe(on_go, on_error));
}

void BulletGenerateManager::Launch(const SceneObject& handle, const std::shared_ptr<BulletVo>& bulletVo,
                                   const glm::vec3& startPos, float scale) {
  eng::GameObject* go = handle.Get();
  if (go == nullptr) { return; }
  // Recovery finds the record through this name: id 7 becomes "7", which parses back to key 7 in
  // voDict.
  go->SetName(std::to_string(bulletVo->uniqueId));
  go->transform().SetLocalScale(glm::vec3(scale));
  go->transform().SetParent(ScenesManager::Inst()->GetGo3DParent(Go3DType::Bullets), false);
  // The world position is set after the parent, so the change of parent cannot shift it, and
  // before StartMove, which reads it as the origin of the aim and of the hit tests.
  go->transform().SetPosition(startPos);
  // A reused model may still carry the mover of an earlier flight; adding another without looking
  // would give it two.
  auto* mover = go->GetComponent<BulletMoveController>();
  if (mover == nullptr) { mover = go->AddComponent<BulletMoveController>(); }
  // In the map before the launch: a launch that gives up hands the object straight back.
  bulletVo->SetSelfGo(go);
  voDict[bulletVo->uniqueId] = bulletVo;
  // The zero vector asks the mover to pick the target itself.
  const glm::vec3 dir = mover->StartMove(bulletVo, glm::vec3(0.0F));
  // With isUpdate false the object may already be back in the pool through Recovery, so it must
  // not be switched on here.
  if (!mover->isUpdate) { return; }
  // A zero direction, as when the target equals the start, has no facing, so the rotation is left
  // as it was.
  if (dir != glm::vec3(0.0F)) { go->transform().SetRotation(eng::LookRotation(dir)); }
  go->SetActive(true);
}

// Looks the record up by the object's name. A null object, a name that is no id, or an id not in
// voDict is ignored, so a second call for the same flight does nothing.
void BulletGenerateManager::Recovery(eng::GameObject* obj) {
  if (obj == nullptr) { return; }
  const std::optional<int> id = IdOfName(obj->name());
  if (!id) { return; }
  const auto it = voDict.find(*id);
  if (it == voDict.end()) { return; }
  // This copy keeps the record alive past the erase, since its prefab name and Dispose are still
  // needed below.
  std::shared_ptr<BulletVo> vo = it->second;
  voDict.erase(it);
  goPool->Recover(PrefabOf(*vo), SceneObject(obj));
  vo->Dispose();
}

// The pointer is borrowed from voDict, so use it at once and do not keep it beyond the bullet's
// return.
BulletVo* BulletGenerateManager::GetVoBySceneObject(const eng::GameObject* obj) const {
  const std::optional<int> id = SceneObjectId::Parse(obj);
  if (!id) { return nullptr; }
  const auto it = voDict.find(*id);
  return it == voDict.end() ? nullptr : it->second.get();
}

void BulletGenerateManager::OnGameBattleEnd(bool /*isSucc*/) {
  // The map is emptied before the loop, so a Recovery call during it finds no record and cannot
  // return a model twice or disturb the iteration.
  auto all = std::move(voDict);
  voDict.clear();
  for (auto& [id, vo] : all) {
    eng::GameObject* go = vo->GetSelfGo();
    if (go == nullptr) { continue; }
    // Stop, not Dispose, because Dispose would go through Recovery while this loop returns the
    // model itself.
    if (auto* mover = go->GetComponent<BulletMoveController>()) { mover->Stop(); }
    goPool->Recover(PrefabOf(*vo), SceneObject(go));
    vo->Dispose();
  }
  Reset();
}

void BulletGenerateManager::Reset() {
  // The counter restarts together with the clearing of voDict below; otherwise a new bullet 0
  // could meet an old entry under key 0.
  BulletVo::ResetUniqueIdCounter();
  SingletonRxExtends::DisposeAll(listIDispose);
  voDict.clear();
}

void BulletGenerateManager::Dispose() {
  // Here the pool itself is reset, so models in flight are not handed back one by one as they are
  // at a battle's end.
  goPool->Reset();
  for (auto& [id, vo] : voDict) { vo->Dispose(); }
  Reset();
}

}  // namespace game
