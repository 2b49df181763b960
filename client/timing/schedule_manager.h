// The client's timer service: one-shot and repeating callbacks after a delay in milliseconds
// of unscaled real time or in frames, and call-later callbacks run at the end of the next tick.
// It keeps its own scalable clock and is ticked once per frame by a component on the scene
// object "[ScheduleManager]". Every entry is keyed by its callback's identity: scheduling a
// callback that already has a timer re-arms that timer instead of adding a second one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/callback.h"
#include "client/core/singleton.h"
#include "client/timing/due_heap.h"
#include "client/timing/timer_handler.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace eng {
class World;
}

namespace game {

class ScheduleManager : public Singleton<ScheduleManager> {
 public:
  // Call-laters one tick runs at most; past it the rest wait for the next tick, with an error.
  static constexpr std::size_t kMaxCallLatersPerTick = 10000;

  ScheduleManager();
  ~ScheduleManager() override;
  ScheduleManager(const ScheduleManager&) = delete;
  ScheduleManager& operator=(const ScheduleManager&) = delete;

  void OnCreate() override;

  // [SECTION] scheduling; a delay <= 0 calls the callback at once and creates nothing
  void Once(int delay, const Action& callback);
  void Loop(int delay, const Action& callback);
  void FrameOnce(int delay, const Action& callback);
  void FrameLoop(int delay, const Action& callback);
  // Cancels the callback's entry (timer or call-later); nothing when it has none.
  void Clear(const CallbackId& callback);
  void Clear(const Action& callback) { Clear(callback.id); }
  // Cancels every timer (not call-later) whose callback is bound to target; null does nothing.
  void clearAll(const void* target);
  // Runs the callback once at the end of the next tick; ignored while it has a live entry.
  void callLater(const Action& callback);
  // Runs the callback's live entry now and cancels it (a repeating timer stops).
  void runCallLater(const CallbackId& callback);
  void runCallLater(const Action& callback) { runCallLater(callback.id); }
  void runTimer(const CallbackId& callback);
  void runTimer(const Action& callback) { runTimer(callback.id); }

  // [SECTION] clock
  void SetTimeScale(float timeScale) { scale_ = timeScale; }
  float timeScale() const { return scale_; }
  // Unscaled real time since start-up, in ms.
  double now() const;
  // Scaled length of the last tick, in ms.
  double delta() const { return delta_; }
  double currTimer() const { return currTimer_; }
  double currFrame() const { return currFrame_; }

  // "callLater:N handlers:N pool:N"
  std::string toString() const;
  // "timer 'Name'" / "call-later 'Name'" of every live entry, of one target address or of all.
  std::vector<std::string> Entries(std::optional<std::uintptr_t> target) const;

  // The tick, called once per frame by the component on "[ScheduleManager]".
  // An exception from a callback passes out; entries not yet reached run next tick.
  void update();

 private:
  void AddTimer(bool repeat, bool user_frame, int delay, const Action& callback);
  TimerHandler* TakeEntry();
  void GiveBack(TimerHandler* entry);
  void FireDue();
  void Compact();
  void RunLaters();
  TimerHandler* Find(const CallbackId& callback) const;
  // Makes an entry dead, keeping the count of dead timers in the list exact.
  void Kill(TimerHandler* entry);
  // Puts a live timer into its clock's heap, or takes it out.
  void Schedule(TimerHandler* entry);
  void Unschedule(TimerHandler* entry);
  DueHeap& HeapOf(const TimerHandler* entry) { return entry->userFrame ? due_frames_ : due_ms_; }
  // A timer of the list the running tick has not reached yet (one made by this tick is not in
  // its walk): its kill or revival changes what the walk meets.
  bool AheadOfRunning(const TimerHandler* entry) const {
    return firing_ && entry->order > firing_order_ && entry->order < tick_orders_end_;
  }

  // [SECTION] clocks, all double so hours of play keep millisecond precision
  float scale_ = 1.0F;
  double currTimer_ = 0.0;
  double currFrame_ = 0.0;
  double lastTimer_ = 0.0;
  double delta_ = 0.0;
  int count_ = 0;
  // The exact number of dead entries in `handlers_`: what a walk of the list would count.
  int dead_in_list_ = 0;

  // [SECTION] due times: every live timer sits in the heap of its clock, except while it
  // waits in `due_`, the timers of the running tick that came due, in creation order.
  DueHeap due_ms_;
  DueHeap due_frames_;
  std::vector<TimerHandler*> due_;
  std::uint64_t next_order_ = 0;
  // While due timers run: the order of the one running, and the first order made this tick.
  // Kills and revivals ahead of the running one adjust count_ as a walk would have seen them.
  bool firing_ = false;
  std::uint64_t firing_order_ = 0;
  std::uint64_t tick_orders_end_ = 0;

  std::unordered_map<CallbackId, TimerHandler*, CallbackIdHash> map_;
  std::vector<TimerHandler*> handlers_;  // timers in creation order
  std::vector<TimerHandler*> temp_;      // spare list swapped in by compaction
  std::vector<TimerHandler*> laters_;    // call-laters in the order requested
  std::vector<TimerHandler*> pool_;      // free entries, reused last-in first-out
  std::deque<TimerHandler> storage_;     // owns every entry; stable addresses

  eng::Handle<eng::GameObject> dummy_;
  eng::World* dummy_world_ = nullptr;
};

}  // namespace game
