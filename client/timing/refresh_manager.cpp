// The refresh registry's two phases. Each phase walks a snapshot of its list and checks that
// a refresher is still registered before calling it, so refreshers may add and remove
// themselves and each other while the phase runs.
#include "client/timing/refresh_manager.h"

#include <algorithm>
#include <typeinfo>

#include "client/diagnostics/log_w.h"
#include "client/diagnostics/type_name.h"
#include "engine/core/engine.h"

namespace game {

std::string IRefresh::RefresherName() const { return ReadableTypeName(typeid(*this)); }

namespace {

// Drives both phases from the frame update and the late update.
class RefreshManagerDriver : public eng::Component {
 public:
  explicit RefreshManagerDriver(RefreshManager* owner) : owner_(owner) {}
  void Update() override {
    if (owner_ != nullptr) { owner_->Refresh(); }
  }
  void LateUpdate() override {
    if (owner_ != nullptr) { owner_->RefreshLate(); }
  }
  void Detach() { owner_ = nullptr; }

 private:
  RefreshManager* owner_;
};

std::string NameOf(const IRefresh* refresher) {
  return refresher == nullptr ? std::string("null") : refresher->RefresherName();
}

}  // namespace

RefreshManager::~RefreshManager() {
  // Detach the driver so a scene object that outlives the module never reaches it.
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr || &engine->world() != dummy_world_) { return; }
  if (eng::GameObject* go = dummy_.Get()) {
    if (auto* driver = go->GetComponent<RefreshManagerDriver>()) { driver->Detach(); }
    eng::GameObject::Destroy(go);
  }
}

void RefreshManager::OnCreate() {
  Singleton<RefreshManager>::OnCreate();
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) {
    LogW::Warning("[RefreshManager] created without an engine: nothing drives it");
    return;
  }
  eng::GameObject* go = engine->world().Create("[RefreshManager]");
  eng::GameObject::DontDestroyOnLoad(go);
  go->AddComponent<RefreshManagerDriver>(this);
  dummy_ = go;
  dummy_world_ = &engine->world();
}

void RefreshManager::Add(IRefresh* refresher) { AddTo(refreshers_, refresher); }
void RefreshManager::Remove(IRefresh* refresher) { RemoveFrom(refreshers_, refresher); }
void RefreshManager::AddLater(IRefresh* refresher) { AddTo(refreshersLater_, refresher); }
void RefreshManager::RemoveLater(IRefresh* refresher) { RemoveFrom(refreshersLater_, refresher); }
void RefreshManager::Refresh() { Run(refreshers_); }
void RefreshManager::RefreshLate() { Run(refreshersLater_); }

void RefreshManager::AddTo(Phase& phase, IRefresh* refresher) {
  if (refresher == nullptr) {
    LogW::Warning("Cant add refresher:{0}", NameOf(refresher));
    return;
  }
  if (std::find(phase.list.begin(), phase.list.end(), refresher) != phase.list.end()) {
    LogW::Warning("Already add refresher:{0}", NameOf(refresher));
    return;
  }
  phase.list.push_back(refresher);
}

void RefreshManager::RemoveFrom(Phase& phase, IRefresh* refresher) {
  auto it = std::find(phase.list.begin(), phase.list.end(), refresher);
  if (refresher == nullptr || it == phase.list.end()) {
    LogW::Warning("Cant remove refresher:{0}", NameOf(refresher));
    return;
  }
  phase.list.erase(it);
}

void RefreshManager::Run(Phase& phase) {
  const eng::Engine* engine = eng::Engine::Current();
  const float interval = engine != nullptr ? engine->time().unscaledDeltaTime : 0.0F;
  // The reused snapshot serves the normal case; a phase run from inside itself takes a copy.
  std::vector<IRefresh*> nested;
  std::vector<IRefresh*>& snapshot = phase.running ? nested : phase.snapshot;
  snapshot.assign(phase.list.begin(), phase.list.end());
  const bool outer = !phase.running;
  phase.running = true;
  struct Done {
    Phase& phase;
    bool outer;
    ~Done() {
      if (outer) { phase.running = false; }
    }
  } done{phase, outer};
  for (IRefresh* refresher : snapshot) {
    // Compared by address before use: one removed earlier in this phase may be gone already.
    if (std::find(phase.list.begin(), phase.list.end(), refresher) == phase.list.end()) { continue; }
    refresher->Refresh(interval);
  }
}

}  // namespace game
