// Weapon models: attached under an actor's hang point when the actor's model arrives, named
// by the weapon record's id, pooled by model name and all returned when a battle ends.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/battle/weapons/weapon_vo.h"
#include "client/core/singleton.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/rx/disposable.h"

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game {

class WeaponGenerateManager : public Singleton<WeaponGenerateManager> {
 public:
  WeaponGenerateManager();
  ~WeaponGenerateManager() override;
  void OnCreate() override;

  // Asks the pool for the row's prefab and hangs it under parent when it arrives. The record
  // is not owned (its actor record owns it); a record disposed before its model arrived gets
  // no model, and the object goes back to the pool.
  void GenerateWeaponPrefab(WeaponVo* weaponVo, eng::Transform* parent);
  void GenerateWeaponPrefab(WeaponVo& weaponVo, eng::Transform& parent) {
    GenerateWeaponPrefab(&weaponVo, &parent);
  }
  // The record named by an active weapon object; null otherwise.
  WeaponVo* GetVoBySceneObject(const eng::GameObject* obj) const;

  void OnGameBattleEnd(bool isSucc);
  void Reset();
  void Dispose();

  // Where new objects come from (the resource manager's instances by default).
  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);

  // A disposed record leaves the map at once; its model stays under its actor's model until
  // the battle ends and is returned then (an enemy's model goes to its pool weapon included).
  void Forget(const WeaponVo* weaponVo);

  std::vector<eng::rx::Disposable> listIDispose;
  std::map<int, WeaponVo*> weaponVoDict;  // not owned
  std::unique_ptr<ObjectPoolIObservable> weaponGoPool;

 private:
  struct Attached {
    std::string prefab;
    SceneObject go;
  };
  std::vector<Attached> attached_;  // every model handed out this battle
};

}  // namespace game
