// The battle's pooled effect objects: hit, miss and explosion effects shown at a world point for
// a while, and the gold coins that coin flights borrow. Objects are pooled by effect name for
// the whole run; everything still out when a battle ends goes back to the pool then, except
// effects shown with no hide time and no battle-end return, which stay for good.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "client/core/singleton_rx.h"
#include "client/resources/go_3d_type.h"
#include "client/resources/object_pool_iobservable.h"
#include "engine/rx/disposable.h"

namespace eng {
class Engine;
class GameObject;
class Transform;
}  // namespace eng

namespace game {

class EffectManager : public SingletonRx<EffectManager> {
 public:
  // The group object a kind of battle object lives under; the stage scene's groups unless
  // another provider is set. A null answer places objects at the root.
  using Go3DParentProvider = std::function<eng::Transform*(Go3DType)>;
  using GoldCallBack = std::function<void(eng::GameObject* go)>;

  EffectManager();
  ~EffectManager() override;
  void OnCreate() override;

  // Shows prefabName at worldPos; hideTime seconds later it goes back to the pool.
  void PlayEffect(const std::string& prefabName, float hideTime, const glm::vec3& worldPos);
  // The same after delayTime seconds, with local Euler angles; isAutoRecover keeps it for the
  // battle-end return. hideTime 0 never hides it by time.
  void PlayEffectDelayTime(const std::string& prefabName, float hideTime, const glm::vec3& worldPos,
                           float delayTime, bool isAutoRecover, const glm::vec3& eulerAngles);
  // A coin object under the gold group, active, handed to callBack. onError (may be empty) is
  // called instead when the object cannot be made, so a flight never waits for ever. Coin
  // deliveries survive the battle end: a running flight always completes.
  void GetGoldPrefabCallBack(const std::string& prefabName, const GoldCallBack& callBack,
                             const std::function<void()>& onError = {});
  // Coin requests held: those still loading, and finished ones until the next request drops them.
  size_t PendingGoldCount() const;
  // Back to the pool under the object's name.
  void RecoverPrefab(eng::GameObject* effectGo);
  // Requests the template once per battle, without waiting for it.
  void PreLoadEffect(const std::string& prefabName);

  void OnGameBattleEnd(bool isSucc);
  void Dispose();

  void SetGo3DParentProvider(Go3DParentProvider provider) { parentProvider_ = std::move(provider); }
  // Where new objects come from (the resource manager's instances by default).
  void SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source);

  // [SECTION] state, for the battle HUD's diagnostics and tests
  size_t TrackedCount() const { return effectGos.size() + shownGos_.size(); }
  size_t PendingCount() const { return listIDispose.size(); }
  size_t PooledCount(const std::string& prefabName) const { return effectGoPool->CountInactive(prefabName); }
  bool IsPreloaded(const std::string& prefabName) const { return preloadList.count(prefabName) != 0; }

  std::vector<eng::rx::Disposable> listIDispose;
  std::unique_ptr<ObjectPoolIObservable> effectGoPool;
  std::unordered_set<std::string> preloadList;
  std::vector<SceneObject> effectGos;  // returned at battle end

 private:
  eng::Transform* Parent(Go3DType type) const;
  // Takes the object out of both return lists.
  void Untrack(const SceneObject& go);
  void RecoverTracked(const SceneObject& go);
  void DisposeList(std::vector<eng::rx::Disposable>& list);
  // Wraps an object source so that an object arriving for a delivery that was dropped (a
  // battle end while it loaded) goes to the pool instead of staying in the scene unowned.
  ObjectPoolIObservable::GetGoObservableFunc Adopting(ObjectPoolIObservable::GetGoObservableFunc source);

  Go3DParentProvider parentProvider_;
  // Objects with a hide timer still pending: the battle end drops the timer, so they are
  // returned then instead of staying in the scene.
  struct Shown {
    SceneObject go;
    uint64_t id;  // one per show, so a timer never hides a later show of the same object
    // Hidden by the manager's own frame check at this game time (PlayEffect's shows), instead
    // of a timer stream per show; null name: hidden by a timer of its own.
    double due = 0.0;
    const std::string* name = nullptr;  // the pool name, kept in poolNames_
  };
  // Places a pooled or new object for PlayEffect and queues its hide.
  void ShowTimed(const SceneObject& handle, const std::string& prefabName, float hideTime,
                 const glm::vec3& worldPos);
  // Once an update: the timed shows whose time has come go back to the pool.
  void HideDue();
  // Places a pooled or new coin under the gold parent and hands it to callBack.
  void HandOverGold(eng::GameObject* go, const std::string& prefabName, const GoldCallBack& callBack);
  std::vector<Shown> shownGos_;
  std::unordered_set<std::string> poolNames_;  // stable strings for Shown::name
  eng::rx::Disposable hideTick_;
  const eng::Engine* hideEngine_ = nullptr;  // the engine hideTick_ runs on
  uint64_t nextShowId_ = 1;
  struct PendingGold {
    eng::rx::Disposable sub;
    std::shared_ptr<bool> done;  // set once the object (or its error) arrived
  };
  std::vector<PendingGold> goldDisposables_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // late arrivals check it first
};

}  // namespace game
