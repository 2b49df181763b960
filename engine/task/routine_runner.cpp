// Routine stepping for one scene object, robust against starts and stops from inside steps:
// each pass walks a snapshot, and entries stay alive until the step that uses them returns.
#include "engine/task/routine_runner.h"

#include <exception>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {
namespace {

std::string Describe(const std::exception_ptr& error) { return log::ExceptionText(error); }

}  // namespace

RoutineRunner::~RoutineRunner() {
  // Frames are freed outside the list, so a destructor that asks about this runner sees it
  // consistent.
  auto entries = std::move(entries_);
  entries_.clear();
  entries.clear();
}

RoutineHandle RoutineRunner::StartCoroutine(Routine routine) {
  if (routine.IsEmpty()) {
    log::Error("RoutineRunner.StartCoroutine: empty routine ignored");
    return {};
  }
  auto entry = std::make_shared<Entry>();
  entry->id = ++next_id_;
  entry->routine = std::move(routine);
  entries_.push_back(entry);
  if (!Step(*entry, true) && !entry->stopped) { Remove(entry->id); }
  return RoutineHandle{entry->id};
}

void RoutineRunner::StopCoroutine(RoutineHandle handle) {
  if (handle.IsNull()) { return; }
  Remove(handle.id);
}

void RoutineRunner::StopAllCoroutines() {
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& entry : entries) { entry->stopped = true; }
  // entries (and routine frames not in a running step) are freed here, off the list
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  if (handle.IsNull()) { return false; }
  for (const auto& entry : entries_) {
    if (entry->id == handle.id) { return !entry->stopped; }
  }
  return false;
}

size_t RoutineRunner::RunningCount() const { return entries_.size(); }

void RoutineRunner::Update() {
  // Routines started during this pass are not in the snapshot: their first step already ran.
  const auto snapshot = entries_;
  for (const auto& entry : snapshot) {
    if (entry->stopped) { continue; }
    if (!Step(*entry, false) && !entry->stopped) { Remove(entry->id); }
  }
}

void RoutineRunner::OnDestroy() { StopAllCoroutines(); }

bool RoutineRunner::Step(Entry& entry, bool first_step) {
  if (!first_step) {
    try {
      if (IWait* wait = entry.routine.CurrentWait(); wait != nullptr && wait->keepWaiting()) { return true; }
    } catch (...) {
      Report(entry, "wait", std::current_exception());
      return false;
    }
  }
  try {
    return entry.routine.MoveNext();
  } catch (...) {
    Report(entry, "step", std::current_exception());
    return false;
  }
}

void RoutineRunner::Report(const Entry& entry, const char* what, std::exception_ptr error) const {
  std::string object = "(detached)";
  if (const GameObject* owner = gameObject()) { object = "\"" + owner->name() + "\""; }
  try {
    log::Exception(
        "Routine " + entry.routine.Name() + " on " + object + ": " + what + " threw: " + Describe(error),
        log::CaptureStack(2));
  } catch (...) {
    // the logger failed as well; the routine ends regardless
  }
}

void RoutineRunner::Remove(uint64_t id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->id == id) {
      std::shared_ptr<Entry> entry = std::move(*it);
      entries_.erase(it);
      entry->stopped = true;
      return;  // entry freed here, after the list is consistent again
    }
  }
}

}  // namespace eng
