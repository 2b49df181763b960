// Places the current stage's explosives, blows them up when shot (killing the enemies within
// range on the ground plane and setting off the "Car" objects it reaches) and clears them when
// a battle ends. Models are pooled as resource kind Enemies; ids start at 0 each battle.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "client/battle/hits/explosive_vo.h"
#include "client/core/singleton.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/rx/disposable.h"

namespace eng {
class GameObject;
}

namespace game {

class ExplosiveManager : public Singleton<ExplosiveManager> {
 public:
  static constexpr float kStartY = -0.04F;

  ExplosiveManager();
  ~ExplosiveManager() override;
  void OnCreate() override;

  // Places every explosive of the current stage row (a position that does not parse is logged
  // and that explosive skipped).
  void InitExplosive();
  // A new record with the next unique id (used, then increased).
  std::shared_ptr<ExplosiveVo> GetVo(int settingId);
  int GetNextUniqueId();
  void GenerateExplosivePrefab(std::shared_ptr<ExplosiveVo> vo, const glm::vec3& startPos);
  // The record named by an active object; null otherwise.
  ExplosiveVo* GetVoBySceneObject(const eng::GameObject* go) const;
  // Nothing for a record that is not (or no longer) placed: an explosive blows up once.
  void Explode(ExplosiveVo* vo);
  // A blast reached a car: its after clip, its effect at the marker, its own collider off.
  void CarBomb(eng::GameObject* carGo);

  void Reset();
  void OnGameBattleEnd(bool isSucc);
  void Dispose();

  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);

  std::vector<eng::rx::Disposable> listIDispose;
  int nextAutoGenId = 0;
  std::map<int, std::shared_ptr<ExplosiveVo>> voDict;
  std::unique_ptr<ObjectPoolIObservable> goPool;
};

}  // namespace game
