// The battle's pooled effect objects: shows, timed hides, coin objects and the battle-end return.
#include "client/battle/effects/effect_manager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <utility>

#include "client/battle/effects/effect_components.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/rx/frame_sources.h"

namespace game {

// Hands out pooled effects and coins and takes them back. PlayEffect and PlayEffectDelayTime place
// an instance and list it in shownGos_ when it is to be hidden: HideDue serves the first, a timer
// per showing the second. Coins go out through GetGoldPrefabCallBack and return through
// RecoverPrefab. The pool is keyed by prefab name, and RecoverPrefab reads that key from the
// object's own name, so an object must not be renamed while it is out. The battle's end recovers
// tracked objects and cancels listIDispose, but leaves coin requests running.
EffectManager::EffectManager() {
  // In the body: the source wrapper reads alive_, which is declared after the pool.
  effectGoPool = std::make_unique<ObjectPoolIObservable>(Adopting(ObjectPoolIObservable::FromResources()),
                                                         ResLoadType::Effect);
}

// The tick and the subscriptions run callbacks that capture this, so they are disposed before the
// members go.
EffectManager::~EffectManager() {
  MsgCenter::R(TypeMsgIds::GAME_BATTLE_END, this);
  if (hideTick_) { hideTick_->Dispose(); }
  DisposeList(listIDispose);
  for (PendingGold& p : goldDisposables_) {
    if (p.sub) { p.sub->Dispose(); }
  }
}

void EffectManager::OnCreate() {
  SingletonRx<EffectManager>::OnCreate();
  RegisterEffectComponents();  // effect prefabs may carry them; registering twice is harmless
  MsgCenter::A(TypeMsgIds::GAME_BATTLE_END, this, this, &EffectManager::OnGameBattleEnd, "OnGameBattleEnd");
}

// Builds a whole new pool around the source, so free objects of the old pool are not carried over.
void EffectManager::SetObjectSource(ObjectPoolIObservable::GetGoObservableFunc source) {
  effectGoPool = std::make_unique<ObjectPoolIObservable>(Adopting(std::move(source)), ResLoadType::Effect);
}

// Wraps a source so that cancelling a request does not lose the instance already being made.
// Disposing the outer subscription only sets dropped; when the object then arrives, it goes into
// the pool instead of to the observer. The weak alive pointer keeps an arrival after the manager's
// end from touching it.
ObjectPoolIObservable::GetGoObservableFunc EffectManager::Adopting(
    ObjectPoolIObservable::GetGoObservableFunc source) {
  std::weak_ptr<int> alive = alive_;
  return [this, alive, source = std::move(source)](const std::string& name, ResLoadType type,
                                                   std::optional<glm::vec3> pos) {
    eng::rx::Observable<SceneObject> inner =
        source ? source(name, type, pos) : eng::rx::Observable<SceneObject>();
    if (inner.IsNull()) { return inner; }
    return eng::rx::Observable<SceneObject>(
        [this, alive, inner, name](const eng::rx::Observer<SceneObject>& out) {
          // Shared by the callbacks and the disposable, since both outlive this call.
          auto dropped = std::make_shared<bool>(false);
          // Not disposed with the outer subscription: the instance is made anyway, so it is awaited.
          inner.Subscribe(
              [this, alive, out, dropped, name](const SceneObject& go) {
                if (!*dropped) {
                  out.on_next(go);
                } else if (!alive.expired() && go.IsAlive()) {
                  effectGoPool->Recover(name, go);
                }
              },
              [out, dropped](eng::rx::Error e) {
                if (!*dropped) { out.on_error(std::move(e)); }
              },
              [out, dropped] {
                if (!*dropped) { out.on_completed(); }
              });
          return eng::rx::MakeDisposable([dropped] { *dropped = true; });
        });
  };
}

// A parent provider, when set, takes the place of the scene manager.
eng::Transform* EffectManager::Parent(Go3DType type) const {
  return parentProvider_ ? parentProvider_(type) : ScenesManager::Inst()->GetGo3DParent(type);
}

void EffectManager::PlayEffect(const std::string& prefabName, float hideTime, const glm::vec3& worldPos) {
  if (prefabName.empty()) { return; }
  // A pooled object is placed at once; the stream (and its subscription) only for a new one.
  if (const SceneObject free = effectGoPool->TakeFree(prefabName)) {
    ShowTimed(free, prefabName, hideTime, worldPos);
    return;
  }
  auto on_go = [this, prefabName, hideTime, worldPos](const SceneObject& handle) {
    ShowTimed(handle, prefabName, hideTime, worldPos);
  };
  auto on_error = [prefabName](const eng::rx::Error& e) {
    LogW::Warning("effect {0}: {1}", prefabName, eng::rx::ErrorText(e));
  };
  listIDispose.push_back(effectGoPool->Get(prefabName).Subscribe(on_go, on_error));
}

void EffectManager::ShowTimed(const SceneObject& handle, const std::string& prefabName, float hideTime,
                              const glm::vec3& worldPos) {
  eng::GameObject* go = handle.Get();
  if (go == nullptr) { return; }
  // Off while it is placed: a fresh instance arrives active, and its bursts must start from
  // the effect's point, not from where the instance was made.
  go->SetActive(false);
  go->SetName(prefabName);
  go->transform().SetLocalEulerAngles(glm::vec3(0.0F));
  go->transform().SetLocalScale(glm::vec3(1.0F));
  go->transform().SetParent(Parent(Go3DType::Effects), false);
  // The world position is set after the parent, so that the parent's own place cannot shift it.
  go->transform().SetPosition(worldPos);
  go->SetActive(true);
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) { return; }
  // One tick serves all timed effects of an engine; a new engine needs a new subscription.
  if (!hideTick_ || hideEngine_ != engine) {  // made again under a new engine
    if (hideTick_) { hideTick_->Dispose(); }
    hideTick_ = eng::rx::EveryUpdate().Subscribe([this](int64_t) { HideDue(); });
    hideEngine_ = engine;
  }
  // The hide is due as a timer started now would be (non-finite and negative lengths are 0).
  const double length = std::isfinite(hideTime) && hideTime > 0.0F ? static_cast<double>(hideTime) : 0.0;
  // The name is kept once in poolNames_, and the entry only points to it.
  const std::string* name = &*poolNames_.insert(prefabName).first;
  shownGos_.push_back({handle, nextShowId_++, engine->time().time + length, name});
}

void EffectManager::HideDue() {
  const eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) { return; }
  // Frame time sums fractions of 1/60, so a due time is met within a hair.
  const double now = engine->time().time + 1e-9;
  // The index stays put after an erase, because the next entry has moved into its place.
  for (size_t i = 0; i < shownGos_.size();) {
    const Shown& s = shownGos_[i];
    // Entries without a name come from PlayEffectDelayTime, whose own timers hide them.
    if (s.name == nullptr || now < s.due) {
      ++i;
      continue;
    }
    // Copied before the erase, which destroys the entry s refers to; name lives in poolNames_ and
    // stays valid.
    const SceneObject shown = s.go;
    const std::string& name = *s.name;
    shownGos_.erase(shownGos_.begin() + static_cast<std::ptrdiff_t>(i));
    if (shown.IsAlive()) { effectGoPool->Recover(name, shown); }
  }
}

// Places an effect switched off and shows it after delayTime. The hide timer counts from the same
// moment: a delay of 0.5 and a hideTime of 2 return it after 2.5 seconds, 2 of them visible. With
// no positive hideTime it stays out until RecoverPrefab or, if isAutoRecover is set, the battle's
// end.
void EffectManager::PlayEffectDelayTime(const std::string& prefabName, float hideTime,
                                        const glm::vec3& worldPos, float delayTime, bool isAutoRecover,
                                        const glm::vec3& eulerAngles) {
  if (prefabName.empty()) { return; }
  auto on_go = [=, this](const SceneObject& handle) {
    eng::GameObject* go = handle.Get();
    if (go == nullptr) { return; }
    go->SetActive(false);
    go->transform().SetLocalEulerAngles(eulerAngles);
    go->transform().SetLocalScale(glm::vec3(1.0F));
    go->transform().SetParent(Parent(Go3DType::Effects), false);
    go->transform().SetPosition(worldPos);
    go->SetName(prefabName);
    // A pooled object can come round again, so it is listed only once.
    if (isAutoRecover && std::find(effectGos.begin(), effectGos.end(), handle) == effectGos.end()) {
      effectGos.push_back(handle);
    }
    if (delayTime > 0.0F) {
      listIDispose.push_back(eng::rx::Timer(delayTime).Subscribe([handle](int64_t) {
        if (eng::GameObject* g = handle.Get()) { g->SetActive(true); }
      }));
    } else {
      go->SetActive(true);
    }
    if (hideTime > 0.0F) {
      const uint64_t id = nextShowId_++;
      shownGos_.push_back({handle, id});
      const double after = static_cast<double>(hideTime) + static_cast<double>(delayTime);
      listIDispose.push_back(eng::rx::Timer(after).Subscribe([this, id, prefabName](int64_t) {
        // Looked up by id, not by object: if the effect was recovered early and shown again, the
        // old timer finds no entry and leaves the new showing alone.
        const auto it =
            std::find_if(shownGos_.begin(), shownGos_.end(), [id](const Shown& s) { return s.id == id; });
        if (it == shownGos_.end()) { return; }
        const SceneObject shown = it->go;
        shownGos_.erase(it);
        if (!shown.IsAlive()) { return; }
        effectGos.erase(std::remove(effectGos.begin(), effectGos.end(), shown), effectGos.end());
        effectGoPool->Recover(prefabName, shown);
      }));
    }
  };
  auto on_error = [prefabName](const eng::rx::Error& e) {
    LogW::Warning("effect {0}: {1}", prefabName, eng::rx::ErrorText(e));
  };
  listIDispose.push_back(effectGoPool->Get(prefabName).Subscribe(on_go, on_error));
}

// Gives callBack a coin, at once from the pool or later when it has loaded; onError runs only if
// loading fails.
void EffectManager::GetGoldPrefabCallBack(const std::string& prefabName, const GoldCallBack& callBack,
                                          const std::function<void()>& onError) {
  // A pooled coin is handed over at once, without a stream.
  if (const SceneObject free = effectGoPool->TakeFree(prefabName)) {
    HandOverGold(free.Get(), prefabName, callBack);
    return;
  }
  // A finished request lets go of its subscription at the next request, so the list keeps only
  // the coins still loading and does not grow with every kill of a long session.
  auto done = std::make_shared<bool>(false);
  auto on_go = [this, prefabName, callBack, done](const SceneObject& handle) {
    *done = true;
    if (eng::GameObject* go = handle.Get()) { HandOverGold(go, prefabName, callBack); }
  };
  auto on_error = [prefabName, onError, done](const eng::rx::Error& e) {
    *done = true;
    LogW::Warning("gold {0}: {1}", prefabName, eng::rx::ErrorText(e));
    if (onError) { onError(); }
  };
  goldDisposables_.erase(std::remove_if(goldDisposables_.begin(), goldDisposables_.end(),
                                        [](const PendingGold& p) { return *p.done; }),
                         goldDisposables_.end());
  eng::rx::Disposable sub = effectGoPool->Get(prefabName).Subscribe(on_go, on_error);
  // The request may finish inside Subscribe, and then there is nothing left to keep.
  if (!*done) { goldDisposables_.push_back({std::move(sub), std::move(done)}); }
}

void EffectManager::HandOverGold(eng::GameObject* go, const std::string& prefabName,
                                 const GoldCallBack& callBack) {
  // RecoverPrefab later uses this name as the pool key.
  go->SetName(prefabName);
  go->transform().SetParent(Parent(Go3DType::Gold), false);
  go->SetActive(true);
  if (callBack) { callBack(go); }
}

// A stored request that has finished still counts until a later request sweeps the list.
size_t EffectManager::PendingGoldCount() const { return goldDisposables_.size(); }

void EffectManager::Untrack(const SceneObject& go) {
  effectGos.erase(std::remove(effectGos.begin(), effectGos.end(), go), effectGos.end());
  shownGos_.erase(
      std::remove_if(shownGos_.begin(), shownGos_.end(), [&go](const Shown& s) { return s.go == go; }),
      shownGos_.end());
}

void EffectManager::RecoverPrefab(eng::GameObject* effectGo) {
  if (effectGo == nullptr) { return; }
  const SceneObject handle(effectGo);
  // Dropped from both lists first, so neither a hide nor the battle's end recovers the object a
  // second time.
  Untrack(handle);
  effectGoPool->Recover(effectGo->name(), handle);
}

void EffectManager::RecoverTracked(const SceneObject& go) {
  if (eng::GameObject* g = go.Get()) { effectGoPool->Recover(g->name(), go); }
}

void EffectManager::PreLoadEffect(const std::string& prefabName) {
  // Each name is requested once until the list is cleared, as at the battle's end.
  if (prefabName.empty() || preloadList.count(prefabName) != 0) { return; }
  preloadList.insert(prefabName);
  ResManager::Inst()->GetRes(prefabName, ResLoadType::Effect, std::make_shared<LambdaNeedResource>());
}

void EffectManager::DisposeList(std::vector<eng::rx::Disposable>& list) {
  // The list is emptied before disposing, so a callback that adds to it cannot disturb the loop.
  auto taken = std::move(list);
  list.clear();
  for (auto& d : taken) {
    if (d) { d->Dispose(); }
  }
}

void EffectManager::OnGameBattleEnd(bool /*isSucc*/) {
  std::vector<SceneObject> out = std::move(effectGos);
  effectGos.clear();
  // An effect may be in both lists; merging them without duplicates recovers each object once.
  for (const Shown& s : shownGos_) {
    if (std::find(out.begin(), out.end(), s.go) == out.end()) { out.push_back(s.go); }
  }
  shownGos_.clear();
  for (const SceneObject& go : out) { RecoverTracked(go); }
  // Stops pending timers and loads; an instance that still arrives goes to the pool through
  // Adopting.
  DisposeList(listIDispose);
  preloadList.clear();
}

void EffectManager::Dispose() {
  effectGoPool->Reset();
  DisposeList(listIDispose);
  preloadList.clear();
}

}  // namespace game
