// The enemy manager: placement from the stage row, pooled models, the record and controller
// maps, removal of the dead and the battle-end clear.
#include "client/battle/enemies/enemy_generate_manager.h"

#include <exception>
#include <utility>
#include "client/battle/actor/pooled_model.h"

#include "app_settings/stage_settings.h"
#include "client/battle/actor/scene_object_id.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/singleton_rx.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/player/vo_level.h"
#include "client/resources/res_manager.h"
#include "client/settings/app_settings_helper.h"
#include "engine/core/game_object.h"

namespace game {

// Turns the current stage row into live enemies and takes them away again. InitEnemies pairs ids
// with start cells, GetEnemyVo makes the record, and GenerateEnemyPrefab subscribes to the pool;
// once the model arrives, the record and then its controller enter two maps under the same unique
// id. Other code reaches an enemy by that id or by its model's name. A single death leaves through
// EnemyDeath, while a battle end returns the remaining models to the pool and calls Reset, which
// also restarts the ids.
EnemyGenerateManager::EnemyGenerateManager()
    : enemyGoPool(PooledModelState::MakePool(ObjectPoolIObservable::FromResources(), ResLoadType::Enemies)) {}

EnemyGenerateManager::~EnemyGenerateManager() {
  if (MsgCenter::HasInstance()) { MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this); }
  // Controllers first: their states look their records up here while they let go.
  enemiesStateControllerDict.clear();
  // The model callbacks capture this manager by raw pointer, so their subscriptions must end
  // before it is gone.
  SingletonRxExtends::DisposeAll(listIDispose);
}

void EnemyGenerateManager::OnCreate() {
  Singleton<EnemyGenerateManager>::OnCreate();
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &EnemyGenerateManager::OnGameBattleEnd,
               "OnGameBattleEnd");
}

// Replaces the whole pool. Models already handed out would later be recovered into the new one, so
// set the source before InitEnemies.
void EnemyGenerateManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  enemyGoPool = PooledModelState::MakePool(std::move(source), ResLoadType::Enemies);
}

void EnemyGenerateManager::InitEnemies() {
  const std::shared_ptr<VOLevel> level = ScenesManager::Inst()->GetLevelInfo();
  const AppSettings::StageSetting* stage = level ? level->GetSetting() : nullptr;
  if (stage == nullptr) {
    LogW::Error("InitEnemies: no stage row for the current level");
    return;
  }
  // The two lists are matched by index. With 3 ids and 2 positions, enemies 0 and 1 are placed,
  // and index 2 is logged and skipped. The record is made after both checks, so a skipped enemy
  // uses up no unique id.
  for (size_t i = 0; i < stage->enemy_ids.size(); ++i) {
    // Tables can arrive by update: an enemy without a start cell is skipped, not placed at a
    // guessed point.
    if (i >= stage->enemy_posArr.size()) {
      LogW::Error("stage.k row {0}: enemy_posArr has {1} entries for {2} enemy_ids; enemy {3} ({4}) skipped",
                  stage->id, stage->enemy_posArr.size(), stage->enemy_ids.size(), i, stage->enemy_ids[i]);
      continue;
    }
    glm::vec3 start{0.0F};
    try {
      start = AppSettingsHelper::GetStartPosByConfigSettingString(stage->enemy_posArr[i], Const::enemy_pos_y);
    } catch (const std::exception& e) {
      LogW::Error("stage.k row {0}: enemy_posArr[{1}] '{2}' is not a position ({3}); enemy skipped",
                  stage->id, i, stage->enemy_posArr[i], e.what());
      continue;
    }
    GenerateEnemyPrefab(GetEnemyVo(stage->enemy_ids[i]), start);
  }
}

int EnemyGenerateManager::GetNextEnemyUniqueId() { return ++nextAutoGenId; }

std::shared_ptr<EnemyVo> EnemyGenerateManager::GetEnemyVo(int settingId) {
  return std::shared_ptr<EnemyVo>(EnemyVo::Make<EnemyVo>(settingId, GetNextEnemyUniqueId()));
}

// Nothing enters the maps until the model arrives. The callback holds a shared pointer to the
// record, which keeps it alive while the pool is still working.
void EnemyGenerateManager::GenerateEnemyPrefab(std::shared_ptr<EnemyVo> vo, const glm::vec3& startPos) {
  if (!vo) { return; }
  const AppSettings::EnemySetting* row = vo->GetSetting();
  if (row == nullptr) {
    LogW::Error("enemy {0}: no enemy.k row {1}", vo->GetUniqueId(), vo->settingId);
    return;
  }
  const std::string name = row->enemy_prefab;
  if (name.empty()) { return; }
  const float scale = row->enemy_scale;
  auto on_go = [this, vo, startPos, scale](const SceneObject& handle) {
    eng::GameObject* go = handle.Get();
    if (go == nullptr) { return; }
    const int id = vo->GetUniqueId();
    // The object's name is the unique id in decimal; GetEnemyVoBySceneObject parses it back to
    // find the record, so renaming the model breaks hit lookup.
    go->SetName(std::to_string(id));
    go->transform().SetLocalScale(glm::vec3(scale));
    go->transform().SetParent(ScenesManager::Inst()->GetGo3DParent(Go3DType::Enemies), false);
    go->transform().SetLocalPosition(startPos);
    go->SetActive(true);
    vo->SetSelfGo(go);
    // The record needs its model and its map entry before the controller is built: the
    // controller's constructor looks the record up by id to find the animator and the settings
    // row.
    enemiesVoDict[id] = vo;
    auto controller = std::make_unique<EnemyStateController>(id);
    EnemyStateController* raw = controller.get();
    enemiesStateControllerDict[id] = std::move(controller);
    // Reset enters the first state, so it runs after the controller is stored and can be found by
    // id. The raw pointer stays valid because the map owns the object.
    raw->Reset();
  };
  auto on_error = [name](const eng::rx::Error&) { LogW::Error("enemy model '{0}' could not be made", name); };
  listIDispose.push_back(enemyGoPool->Get(name).Subscribe(on_go, on_error));
}

EnemyStateController* EnemyGenerateManager::GetStateController(int uniqueId) const {
  const auto it = enemiesStateControllerDict.find(uniqueId);
  return it == enemiesStateControllerDict.end() ? nullptr : it->second.get();
}

EnemyVo* EnemyGenerateManager::GetEnemyVoBySceneObject(const eng::GameObject* go) const {
  const std::optional<int> id = SceneObjectId::Parse(go);
  if (!id) { return nullptr; }
  const auto it = enemiesVoDict.find(*id);
  return it == enemiesVoDict.end() ? nullptr : it->second.get();
}

// Can be called from inside the dying enemy's own state, so the controller is moved to a local and
// destroyed on return, not in the middle of the work. Locals go in reverse order, so the
// controller is destroyed before this function lets go of the record.
void EnemyGenerateManager::EnemyDeath(EnemyVo* vo_in) {
  if (vo_in == nullptr) { return; }
  const int id = vo_in->GetUniqueId();
  // Held until the death message went out, so receivers see a live record.
  std::shared_ptr<EnemyVo> keep;
  std::unique_ptr<EnemyStateController> controller;
  if (auto it = enemiesStateControllerDict.find(id); it != enemiesStateControllerDict.end()) {
    controller = std::move(it->second);
    enemiesStateControllerDict.erase(it);
    controller->Dispose();
  }
  if (auto it = enemiesVoDict.find(id); it != enemiesVoDict.end()) {
    keep = it->second;
    if (const auto* row = keep->GetSetting()) {
      // Recover comes before the record's Dispose, which empties selfGo and would lose the model.
      if (keep->selfGo.IsAlive()) { enemyGoPool->Recover(row->enemy_prefab, keep->selfGo); }
    }
    keep->Dispose();
    enemiesVoDict.erase(it);
  }
  // Sent after both map entries are gone, so a receiver that looks the id up finds nothing and
  // must use the record passed here.
  MsgCenter::N(TypeMsgIds::UI_REFRESH_ENEMY_DEATH, MsgArgs(keep ? keep.get() : vo_in));
}

// Subscriptions go first, so a model still on its way cannot add an entry to the maps being
// cleared. With the counter at 0, the next enemy gets id 1.
void EnemyGenerateManager::Reset() {
  nextAutoGenId = 0;
  SingletonRxExtends::DisposeAll(listIDispose);
  enemiesStateControllerDict.clear();
  enemiesVoDict.clear();
}

void EnemyGenerateManager::OnGameBattleEnd(bool /*isSucc*/) {
  for (auto& [id, controller] : enemiesStateControllerDict) {
    if (controller) { controller->Dispose(); }
  }
  for (auto& [id, vo] : enemiesVoDict) {
    const auto* row = vo->GetSetting();
    // Models return to the pool before Reset drops the records that hold their handles. One that
    // no longer exists is left out.
    if (row != nullptr && vo->selfGo.IsAlive()) { enemyGoPool->Recover(row->enemy_prefab, vo->selfGo); }
  }
  Reset();
}

void EnemyGenerateManager::Dispose() {
  enemyGoPool->Reset();
  for (auto& [id, vo] : enemiesVoDict) { vo->Dispose(); }
  for (auto& [id, controller] : enemiesStateControllerDict) {
    if (controller) { controller->Dispose(); }
  }
  Reset();
}

}  // namespace game
