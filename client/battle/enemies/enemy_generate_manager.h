// Places the current stage's enemies, fetches their models from a pool (resource kind
// Enemies), keeps their records and controllers by unique id, removes the dead and clears
// everything when a battle ends. Enemy ids start at 1 each battle.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "client/battle/enemies/enemy_state_controller.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/core/singleton.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/rx/disposable.h"

namespace eng {
class GameObject;
}

namespace game {

// Messages: sends BATTLE_ENEMY_BE_KILL (int kills), UI_TARGET_REFRESH, and
// UI_REFRESH_ENEMY_BLOOD_UI / UI_REFRESH_ENEMY_DEATH with an EnemyVo* that is valid during the
// call (keep its GetUniqueId(), not the pointer). Asks BATTLE_GET_UI_GOLD_POS for a glm::vec3.
class EnemyGenerateManager : public Singleton<EnemyGenerateManager> {
 public:
  static constexpr int kDeathDelayMs = 2000;

  EnemyGenerateManager();
  ~EnemyGenerateManager() override;
  void OnCreate() override;

  // Places every enemy of the current stage row. A row whose enemy_posArr is too short, or a
  // position that does not parse, is logged and that enemy is skipped.
  void InitEnemies();
  // A new record with the next unique id (the counter is increased first).
  std::shared_ptr<EnemyVo> GetEnemyVo(int settingId);
  int GetNextEnemyUniqueId();
  // Fetches the model; on arrival the record and a new controller go into the maps.
  void GenerateEnemyPrefab(std::shared_ptr<EnemyVo> vo, const glm::vec3& startPos);

  EnemyStateController* GetStateController(int uniqueId) const;
  // The record named by an active object; null otherwise.
  EnemyVo* GetEnemyVoBySceneObject(const eng::GameObject* go) const;
  // Removes a dead enemy: controller, model back to the pool, record disposed.
  void EnemyDeath(EnemyVo* vo);

  void Reset();
  void OnGameBattleEnd(bool isSucc);
  void Dispose();

  // Where new models come from (the resource manager's instances by default; tests).
  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);

  std::vector<eng::rx::Disposable> listIDispose;
  int nextAutoGenId = 0;
  std::map<int, std::shared_ptr<EnemyVo>> enemiesVoDict;
  std::map<int, std::unique_ptr<EnemyStateController>> enemiesStateControllerDict;
  std::unique_ptr<ObjectPoolIObservable> enemyGoPool;
};

}  // namespace game
