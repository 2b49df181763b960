// Starting, stopping and sweeping the manager's tasks. Each task runs inside a wrapper
// routine that hands it to the runner as a nested routine (so the runner applies its waits)
// and marks the wrapper complete when it ends; the sweep forgets complete wrappers, and also
// those whose routine the runner dropped after an exception, so a failed single-instance
// task does not keep its key taken for ever.
#include "client/timing/coroutine_manager.h"

#include <functional>
#include <string>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "engine/core/engine.h"

namespace game {

namespace {
// Multi-instance keys carry the top bit, single-instance keys never do: the two never meet.
constexpr uint64_t kMultiInstanceBit = uint64_t{1} << 63;
}  // namespace

uint64_t CoroutineManager::SingleInstanceKey(std::string_view name) {
  return std::hash<std::string_view>{}(name) & ~kMultiInstanceBit;
}

CoroutineManager::~CoroutineManager() {
  // The wrapper routines and the sweep point into this object: stop them before it goes.
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr || &engine->world() != dummy_world_) { return; }
  if (eng::GameObject* go = dummy_.Get()) {
    if (auto* r = go->GetComponent<eng::RoutineRunner>()) { r->StopAllCoroutines(); }
    eng::GameObject::Destroy(go);
  }
}

void CoroutineManager::OnCreate() {
  Singleton<CoroutineManager>::OnCreate();
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) {
    LogW::Warning("[CoroutineManager] created without an engine: no task can start");
    return;
  }
  eng::GameObject* go = engine->world().Create("[CoroutineManager]");
  eng::GameObject::DontDestroyOnLoad(go);
  eng::RoutineRunner* r = go->AddComponent<eng::RoutineRunner>();
  dummy_ = go;
  dummy_world_ = &engine->world();
  r->StartCoroutine(Sweep());
}

eng::RoutineRunner* CoroutineManager::runner() const {
  eng::GameObject* go = dummy_.Get();
  return go != nullptr ? go->GetComponent<eng::RoutineRunner>() : nullptr;
}

eng::Routine CoroutineManager::RunWrapper(CoroutineWrapper* wrapper) {
  eng::Routine inner = std::move(*wrapper->enumerator);
  wrapper->enumerator.reset();
  co_yield std::move(inner);
  wrapper->IsComplete = true;
}

eng::Routine CoroutineManager::Sweep() {
  while (true) {
    eng::RoutineRunner* r = runner();
    sweep_snapshot_.clear();
    for (const auto& [key, wrapper] : wrapperDict) { sweep_snapshot_.push_back(wrapper); }
    for (CoroutineWrapper* wrapper : sweep_snapshot_) {
      const bool dropped = r != nullptr && !wrapper->coroutine.IsNull() && !r->IsRunning(wrapper->coroutine);
      if (wrapper->IsComplete || dropped) { RemoveWrapper(wrapper); }
    }
    co_yield nullptr;
  }
}

eng::RoutineHandle CoroutineManager::StartCoroutine(eng::Routine enumerator, bool allowMultiInst) {
  if (enumerator.IsEmpty()) {
    LogW::Error("[CoroutineManager] StartCoroutine: empty task ignored");
    return {};
  }
  eng::RoutineRunner* r = runner();
  if (r == nullptr) {
    LogW::Error("[CoroutineManager] has no task runner: {0} not started", enumerator.Name());
    return {};
  }
  uint64_t key = 0;
  if (!allowMultiInst) {
    key = SingleInstanceKey(enumerator.Name());
    if (wrapperDict.contains(key)) { return {}; }
  } else {
    key = kMultiInstanceBit | ++next_multi_;
  }
  CoroutineWrapper* wrapper = wrapperPool.Get();
  wrapper->enumerator.emplace(std::move(enumerator));
  wrapper->IsComplete = false;
  wrapper->Key = key;
  wrapper->coroutine = {};
  wrapperDict[key] = wrapper;

  // The first step runs now; the runner reports a throwing step itself and drops the routine,
  // and the sweep then frees the key.
  const eng::RoutineHandle handle = r->StartCoroutine(RunWrapper(wrapper));
  wrapper->coroutine = handle;
  if (!handle.IsNull()) { coroutineWrapperDict[handle.id] = wrapper; }
  return handle;
}

void CoroutineManager::StopCoroutine(eng::RoutineHandle handle) {
  if (handle.IsNull()) { return; }
  if (eng::RoutineRunner* r = runner()) { r->StopCoroutine(handle); }
  if (auto it = coroutineWrapperDict.find(handle.id); it != coroutineWrapperDict.end()) {
    RemoveWrapper(it->second);
  }
}

void CoroutineManager::StopAllCoroutine() {
  eng::RoutineRunner* r = runner();
  sweep_snapshot_.clear();
  for (const auto& [key, wrapper] : wrapperDict) { sweep_snapshot_.push_back(wrapper); }
  for (CoroutineWrapper* wrapper : sweep_snapshot_) {
    if (r != nullptr && !wrapper->coroutine.IsNull()) { r->StopCoroutine(wrapper->coroutine); }
    RemoveWrapper(wrapper);
  }
  coroutineWrapperDict.clear();
}

void CoroutineManager::RemoveWrapper(CoroutineWrapper* wrapper) {
  if (auto it = wrapperDict.find(wrapper->Key); it != wrapperDict.end() && it->second == wrapper) {
    wrapperDict.erase(it);
  }
  if (!wrapper->coroutine.IsNull()) {
    auto it = coroutineWrapperDict.find(wrapper->coroutine.id);
    if (it != coroutineWrapperDict.end() && it->second == wrapper) { coroutineWrapperDict.erase(it); }
  }
  wrapper->enumerator.reset();
  wrapper->IsComplete = false;
  wrapper->coroutine = {};
  wrapperPool.Recover(wrapper);
}

}  // namespace game
