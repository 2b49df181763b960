// Enemy bullets: each shot makes a record, takes a model from the pool by name, decides at
// launch what it strikes (walls, then the player, who is damaged at once) and flies until it
// passes that point; then, or when the battle ends, the model goes back to its pool.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "client/battle/weapons/bullet_vo.h"
#include "client/core/singleton.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/rx/disposable.h"

namespace eng {
class GameObject;
}

namespace game {

class BulletGenerateManager : public Singleton<BulletGenerateManager> {
 public:
  BulletGenerateManager();
  ~BulletGenerateManager() override;
  void OnCreate() override;

  // Makes and launches the bullet at the world point start once its model arrives; the
  // manager owns the record from then until the bullet returns.
  void GeneratePrefab(std::shared_ptr<BulletVo> bulletVo, const glm::vec3& startPos);
  // The same with a new record of the bullet row; returns it (null for a missing row).
  std::shared_ptr<BulletVo> GeneratePrefab(int bulletSettingId, const glm::vec3& startPos);
  // Returns a flown bullet object to its pool (its name is its record's id).
  void Recovery(eng::GameObject* obj);
  BulletVo* GetVoBySceneObject(const eng::GameObject* obj) const;

  void OnGameBattleEnd(bool isSucc);
  void Reset();
  void Dispose();

  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);

  std::vector<eng::rx::Disposable> listIDispose;
  std::map<int, std::shared_ptr<BulletVo>> voDict;
  std::unique_ptr<ObjectPoolIObservable> goPool;

 private:
  // Places and launches the bullet's object (pooled, or new from the pool's source).
  void Launch(const SceneObject& handle, const std::shared_ptr<BulletVo>& bulletVo, const glm::vec3& startPos,
              float scale);
};

}  // namespace game
