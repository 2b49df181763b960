// Keyed resumable tasks on one persistent scene object, "[CoroutineManager]", whose task
// runner steps them. A single-instance start is refused while a task made by the same
// function is still known; finished tasks are forgotten by a sweep that runs every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/object_pool.h"
#include "client/core/singleton.h"
#include "client/timing/coroutine_wrapper.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/task/routine.h"
#include "engine/task/routine_runner.h"

namespace eng {
class World;
}

namespace game {

class CoroutineManager : public Singleton<CoroutineManager> {
 public:
  CoroutineManager() = default;
  ~CoroutineManager() override;
  CoroutineManager(const CoroutineManager&) = delete;
  CoroutineManager& operator=(const CoroutineManager&) = delete;

  void OnCreate() override;

  // Starts the task (its first step runs at once). Without allowMultiInst the start is refused,
  // returning a null handle, while a task of the same function is running or not yet swept.
  eng::RoutineHandle StartCoroutine(eng::Routine enumerator, bool allowMultiInst = true);
  // Stops one task started here and forgets it at once; other handles only stop on the runner.
  void StopCoroutine(eng::RoutineHandle handle);
  // Stops and forgets every task started here; the completion sweep keeps running.
  void StopAllCoroutine();

  // Tasks known by key (running, or finished and not yet swept).
  std::size_t Count() const { return wrapperDict.size(); }
  // The key a single-instance start of a task with this function name uses.
  static uint64_t SingleInstanceKey(std::string_view name);
  // The runner on "[CoroutineManager]"; null when its object is gone.
  eng::RoutineRunner* runner() const;

 private:
  static eng::Routine RunWrapper(CoroutineWrapper* wrapper);
  eng::Routine Sweep();
  void RemoveWrapper(CoroutineWrapper* wrapper);

  std::unordered_map<uint64_t, CoroutineWrapper*> wrapperDict;
  std::unordered_map<uint64_t, CoroutineWrapper*> coroutineWrapperDict;  // by handle id
  ObjectPool<CoroutineWrapper> wrapperPool;
  std::vector<CoroutineWrapper*> sweep_snapshot_;
  uint64_t next_multi_ = 0;

  eng::Handle<eng::GameObject> dummy_;
  eng::World* dummy_world_ = nullptr;
};

}  // namespace game
