// The scheduler's tick and bookkeeping. Timers live in one list in creation order; dead
// entries are handed back to the pool when the list is compacted (more than 30 dead, or every
// 200 frames) by swapping two lists, so a steady-state tick allocates nothing. The tick never
// walks that list: each clock keeps its live timers in a heap by due time, the due ones are
// taken off it and run in creation order, as a walk of the list would run them, and the dead
// count a walk would meet is kept exact on the side.
#include "client/timing/schedule_manager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "client/core/owner_watch.h"
#include "client/diagnostics/log_w.h"
#include "engine/core/engine.h"

namespace game {

namespace {

constexpr size_t kReserve = 256;
constexpr int kDeadBeforeCompact = 30;
constexpr double kCompactEveryFrames = 200.0;

// Drives the manager's tick from the frame update.
class ScheduleManagerTicker : public eng::Component {
 public:
  explicit ScheduleManagerTicker(ScheduleManager* owner) : owner_(owner) {}
  void Update() override {
    if (owner_ != nullptr) { owner_->update(); }
  }
  void Detach() { owner_ = nullptr; }

 private:
  ScheduleManager* owner_;
};

// Gives a timer entry its settings and callback; it comes due at exe_time on its own clock.
void ArmTimer(TimerHandler& entry, bool repeat, bool user_frame, int delay, const Action& callback,
              double exe_time) {
  entry.repeat = repeat;
  entry.userFrame = user_frame;
  entry.delay = delay;
  entry.method = callback.fn;
  entry.live = true;
  entry.name = callback.name;
  entry.key = callback.id;
  entry.exeTime = exe_time;
}

}  // namespace

ScheduleManager::ScheduleManager() {
  handlers_.reserve(kReserve);
  due_ms_.reserve(kReserve);
  due_frames_.reserve(kReserve);
  due_.reserve(kReserve);
  temp_.reserve(kReserve);
  laters_.reserve(kReserve);
  pool_.reserve(kReserve);
  map_.reserve(kReserve);
  if constexpr (owner_watch::kEnabled) {
    owner_watch::AddRegistry(this, "ScheduleManager",
                             [this](std::uintptr_t owner) { return Entries(owner); });
  }
}

std::vector<std::string> ScheduleManager::Entries(std::optional<std::uintptr_t> owner) const {
  std::vector<std::string> out;
  for (const auto& [key, entry] : map_) {
    if (!entry->live || (owner && reinterpret_cast<std::uintptr_t>(key.target) != *owner)) { continue; }
    out.push_back(std::string(entry->later ? "call-later '" : "timer '") +
                  (entry->name.empty() ? "(unnamed)" : entry->name) + "'");
  }
  std::sort(out.begin(), out.end());
  return out;
}

ScheduleManager::~ScheduleManager() {
  if constexpr (owner_watch::kEnabled) { owner_watch::RemoveRegistry(this); }
  // The scene object may outlive the module (tests tear modules down between cases): detach
  // the ticker so it never reaches a gone manager, and let the object go.
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr || &engine->world() != dummy_world_) { return; }
  if (eng::GameObject* go = dummy_.Get()) {
    if (auto* ticker = go->GetComponent<ScheduleManagerTicker>()) { ticker->Detach(); }
    eng::GameObject::Destroy(go);
  }
}

void ScheduleManager::OnCreate() {
  Singleton<ScheduleManager>::OnCreate();
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) {
    LogW::Warning("[ScheduleManager] created without an engine: nothing ticks it");
    return;
  }
  eng::GameObject* go = engine->world().Create("[ScheduleManager]");
  eng::GameObject::DontDestroyOnLoad(go);
  go->AddComponent<ScheduleManagerTicker>(this);
  dummy_ = go;
  dummy_world_ = &engine->world();
}

double ScheduleManager::now() const {
  const eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) { return lastTimer_; }
  return engine->time().realtimeSinceStartup * 1000.0;
}

std::string ScheduleManager::toString() const {
  return "callLater:" + std::to_string(laters_.size()) + " handlers:" + std::to_string(handlers_.size()) +
         " pool:" + std::to_string(pool_.size());
}

// [SECTION] scheduling

void ScheduleManager::Once(int delay, const Action& callback) { AddTimer(false, false, delay, callback); }
void ScheduleManager::Loop(int delay, const Action& callback) { AddTimer(true, false, delay, callback); }
void ScheduleManager::FrameOnce(int delay, const Action& callback) { AddTimer(false, true, delay, callback); }
void ScheduleManager::FrameLoop(int delay, const Action& callback) { AddTimer(true, true, delay, callback); }

TimerHandler* ScheduleManager::Find(const CallbackId& callback) const {
  auto it = map_.find(callback);
  return it == map_.end() ? nullptr : it->second;
}

TimerHandler* ScheduleManager::TakeEntry() {
  TimerHandler* entry = nullptr;
  if (!pool_.empty()) {
    entry = pool_.back();
    pool_.pop_back();
  } else {
    entry = &storage_.emplace_back();
    // Every entry may come back, or come due, during one tick: make room now, not in the tick.
    if (pool_.capacity() < storage_.size()) {
      const std::size_t room = pool_.capacity() * 2;
      pool_.reserve(room);
      due_ms_.reserve(room);
      due_frames_.reserve(room);
      due_.reserve(room);
    }
  }
  entry->later = false;
  return entry;
}

void ScheduleManager::GiveBack(TimerHandler* entry) {
  auto it = map_.find(entry->key);
  if (it != map_.end() && it->second == entry) { map_.erase(it); }
  Kill(entry);
  pool_.push_back(entry);
}

void ScheduleManager::Kill(TimerHandler* entry) {
  if (entry->live && !entry->later) {
    ++dead_in_list_;
    // Not reached yet by this tick: a walk would meet it dead.
    if (AheadOfRunning(entry)) { ++count_; }
  }
  Unschedule(entry);
  entry->clear();
}

void ScheduleManager::Schedule(TimerHandler* entry) {
  if (entry->heapPos < 0) { HeapOf(entry).Push(entry); }
}

void ScheduleManager::Unschedule(TimerHandler* entry) {
  if (entry->heapPos >= 0) { HeapOf(entry).Remove(entry); }
}

void ScheduleManager::AddTimer(bool repeat, bool user_frame, int delay, const Action& callback) {
  if (!callback) {
    LogW::Warning("[ScheduleManager] timer without a callback ignored: {0}", callback.name);
    return;
  }
  if (delay <= 0) {
    callback();
    return;
  }
  // The clock as it reads now; the part since the last tick is not scaled.
  const double clock = user_frame ? currFrame_ : currTimer_ + (now() - lastTimer_);
  TimerHandler* entry = Find(callback.id);
  if (entry != nullptr && !entry->later) {
    // Re-arm in place: the entry keeps its position among the timers.
    if (!entry->live) {
      --dead_in_list_;
      // Not reached yet by this tick: a walk would meet it live.
      if (AheadOfRunning(entry)) { --count_; }
    }
    Unschedule(entry);  // its clock may change
    ArmTimer(*entry, repeat, user_frame, delay, callback, clock + delay);
    Schedule(entry);
    return;
  }
  if (entry != nullptr) {
    // A pending call-later of the same callback gives way to the timer: one entry per callback.
    map_.erase(callback.id);
    Kill(entry);
  }
  entry = TakeEntry();
  ArmTimer(*entry, repeat, user_frame, delay, callback, clock + delay + 1);
  entry->order = next_order_++;
  Schedule(entry);
  map_[callback.id] = entry;
  handlers_.push_back(entry);
  // Compaction fills the spare list in the tick: keep it as large as the timer list.
  if (temp_.capacity() < handlers_.capacity()) { temp_.reserve(handlers_.capacity()); }
}

void ScheduleManager::Clear(const CallbackId& callback) {
  if (TimerHandler* entry = Find(callback)) { Kill(entry); }
}

void ScheduleManager::clearAll(const void* target) {
  if (target == nullptr) { return; }
  for (TimerHandler* entry : handlers_) {
    if (entry->live && entry->key.target == target) { Kill(entry); }
  }
}

void ScheduleManager::callLater(const Action& callback) {
  if (!callback) {
    LogW::Warning("[ScheduleManager] call-later without a callback ignored: {0}", callback.name);
    return;
  }
  // A dead timer entry still indexed (until compaction) must not swallow the request.
  if (TimerHandler* existing = Find(callback.id); existing != nullptr && existing->live) { return; }
  TimerHandler* entry = TakeEntry();
  entry->later = true;
  entry->method = callback.fn;
  entry->live = true;
  entry->name = callback.name;
  entry->key = callback.id;
  map_[callback.id] = entry;
  laters_.push_back(entry);
}

void ScheduleManager::runCallLater(const CallbackId& callback) {
  TimerHandler* entry = Find(callback);
  if (entry == nullptr || !entry->live) { return; }
  map_.erase(callback);
  // A copy: this may be called from inside the very callback, whose code must stay alive.
  std::function<void()> fn = entry->method ? entry->method : entry->running;
  Kill(entry);
  fn();
}

void ScheduleManager::runTimer(const CallbackId& callback) { runCallLater(callback); }

// [SECTION] tick

void ScheduleManager::update() {
  const double real = now();
  if (scale_ <= 0.0F) {
    lastTimer_ = real;  // the stopped time is never counted
    return;
  }
  currFrame_ += scale_;
  delta_ = (real - lastTimer_) * scale_;
  lastTimer_ = real;
  currTimer_ += delta_;
  count_ = 0;

#ifndef NDEBUG
  // The count taken below and the heaps stand in for a walk of the list; debug builds (the
  // tests) check on every tick that they hold what the list holds.
  assert(dead_in_list_ ==
         std::count_if(handlers_.begin(), handlers_.end(), [](const TimerHandler* e) { return !e->live; }));
  assert(due_ms_.size() + due_frames_.size() ==
         static_cast<std::size_t>(static_cast<std::ptrdiff_t>(handlers_.size()) - dead_in_list_));
  assert(due_ms_.Valid() && due_frames_.Valid());
#endif
  // A walk would meet the dead entries now in the list, and the ones killed before it reaches
  // them (counted as they are killed).
  count_ = dead_in_list_;
  FireDue();
  if (count_ > kDeadBeforeCompact || std::fmod(currFrame_, kCompactEveryFrames) == 0.0) { Compact(); }
  RunLaters();
}

void ScheduleManager::FireDue() {
  // What is due now, taken off the heaps. Timers made by callbacks while these run are due
  // later than now (a delay is at least 1), so they wait for the next tick as they would in a
  // walk; a re-armed timer is back in its heap, due later too.
  due_.clear();
  while (!due_ms_.empty() && due_ms_.top()->exeTime <= currTimer_) { due_.push_back(due_ms_.Pop()); }
  while (!due_frames_.empty() && due_frames_.top()->exeTime <= currFrame_) {
    due_.push_back(due_frames_.Pop());
  }
  if (due_.empty()) { return; }
  // In creation order, the order in which the list holds them.
  if (due_.size() > 1) {
    std::sort(due_.begin(), due_.end(),
              [](const TimerHandler* a, const TimerHandler* b) { return a->order < b->order; });
  }

  std::size_t i = 0;
  struct Finish {
    ScheduleManager* self;
    std::size_t& i;
    ~Finish() {
      // Normally nothing is left; after a throwing callback the due timers not reached yet
      // (and a repeating one that threw) go back to their heaps and run next tick.
      for (std::size_t k = i; k < self->due_.size(); ++k) {
        TimerHandler* e = self->due_[k];
        if (e->live && !e->later) { self->Schedule(e); }
      }
      self->due_.clear();
      self->firing_ = false;
    }
  } finish{this, i};
  firing_ = true;
  tick_orders_end_ = next_order_;

  for (; i < due_.size(); ++i) {
    TimerHandler* entry = due_[i];
    if (!entry->live || entry->later) {
      continue;  // cleared (and maybe reused) by an earlier callback
    }
    const double t = entry->userFrame ? currFrame_ : currTimer_;
    if (entry->heapPos >= 0) {
      // Re-armed by an earlier callback: fires now only if it is still due.
      if (entry->exeTime > t) { continue; }
      Unschedule(entry);
    }
    firing_order_ = entry->order;
    if (!entry->repeat) {
      // Cleared first, so the callback may schedule itself again.
      std::function<void()> fn = std::move(entry->method);
      Kill(entry);
      fn();
      continue;
    }
    entry->exeTime += entry->delay;
    entry->running = std::move(entry->method);
    entry->method = nullptr;
    {
      // Puts the callback back unless it cleared or re-armed its own entry; runs on throw too.
      struct Restore {
        TimerHandler* e;
        ~Restore() {
          if (e->live && !e->method) { e->method = std::move(e->running); }
          e->running = nullptr;
        }
      } restore{entry};
      entry->running();
    }
    if (entry->live && entry->repeat && entry->heapPos < 0 && entry->exeTime < t) {
      // Fell behind by more than a period: skip the missed ones, stay on the own grid.
      entry->exeTime += entry->delay * std::ceil((t - entry->exeTime) / entry->delay);
    }
    if (entry->live) { Schedule(entry); }
  }
}

void ScheduleManager::Compact() {
  temp_.clear();
  for (TimerHandler* entry : handlers_) {
    if (entry->live) {
      temp_.push_back(entry);
    } else {
      GiveBack(entry);
    }
  }
  std::swap(handlers_, temp_);
  temp_.clear();
  dead_in_list_ = 0;
}

void ScheduleManager::RunLaters() {
  // Call-laters requested while these run are run in this same tick, up to the cap. Entries already reached
  // go back to the pool even when a callback throws, so none is handed out twice.
  size_t done = 0;
  struct Finish {
    ScheduleManager* self;
    size_t& done;
    ~Finish() {
      for (size_t k = 0; k < done; ++k) { self->GiveBack(self->laters_[k]); }
      self->laters_.erase(self->laters_.begin(), self->laters_.begin() + static_cast<std::ptrdiff_t>(done));
    }
  } finish{this, done};
  size_t ran = 0;
  while (done < laters_.size()) {
    TimerHandler* entry = laters_[done];
    if (entry->live && ran == kMaxCallLatersPerTick) {
      // A call-later that requests itself on every run would keep the tick going for ever:
      // the rest wait for the next tick.
      LogW::Error(
          "ScheduleManager: {0} call-laters ran in one tick; '{1}' and the {2} after it wait for the "
          "next tick (does a call-later request itself?)",
          kMaxCallLatersPerTick, entry->name.empty() ? std::string("(unnamed)") : entry->name,
          laters_.size() - done - 1);
      break;
    }
    ++done;
    if (!entry->live) { continue; }
    ++ran;
    auto it = map_.find(entry->key);
    if (it != map_.end() && it->second == entry) { map_.erase(it); }
    std::function<void()> fn = std::move(entry->method);
    Kill(entry);
    fn();
  }
}

}  // namespace game
