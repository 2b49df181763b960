// The component that runs routines for its scene object: each routine is stepped once per
// frame in Update, in start order. Routines end with the runner (when its object is
// destroyed); an exception out of a step is logged and ends that routine only. While the
// object is inactive or the runner disabled, its routines pause (Update does not run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/task/routine.h"

namespace eng {

// Names one started routine; stays valid (and simply not running) after the routine ended.
struct RoutineHandle {
  uint64_t id = 0;
  bool IsNull() const { return id == 0; }
  friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id == b.id; }
};

class RoutineRunner : public Component {
 public:
  RoutineRunner() = default;
  ~RoutineRunner() override;

  // Takes the routine and runs its first step at once; it is stepped again from the next
  // frame on. A null handle for an empty routine.
  RoutineHandle StartCoroutine(Routine routine);
  // Safe from inside a routine step, including the routine's own; its frame is freed once
  // the step has returned.
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const;

  void Update() override;
  void OnDestroy() override;

 private:
  struct Entry {
    uint64_t id = 0;
    Routine routine;
    bool stopped = false;
  };
  // Runs one step (polling the wait first unless first_step); false when the routine ended.
  bool Step(Entry& entry, bool first_step);
  void Report(const Entry& entry, const char* what, std::exception_ptr error) const;
  void Remove(uint64_t id);

  std::vector<std::shared_ptr<Entry>> entries_;  // running routines in start order
  uint64_t next_id_ = 0;
};

}  // namespace eng
