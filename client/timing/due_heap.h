// The scheduler's due times: a min-heap of timer entries ordered by (due time, creation order)
// in which every entry knows its place, so a re-armed or cleared timer is moved or taken out
// in O(log n) and the tick finds what is due without visiting the timers that are not.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "client/timing/timer_handler.h"

namespace game {

class DueHeap {
 public:
  void reserve(std::size_t n) { items_.reserve(n); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  // The entry due first; the heap must not be empty.
  TimerHandler* top() const { return items_.front(); }

  void Push(TimerHandler* e) {
    e->heapPos = static_cast<int>(items_.size());
    items_.push_back(e);
    Up(items_.size() - 1);
  }
  // Takes e (which must be in this heap) out.
  void Remove(TimerHandler* e) {
    const auto i = static_cast<std::size_t>(e->heapPos);
    TimerHandler* last = items_.back();
    items_.pop_back();
    e->heapPos = -1;
    if (i == items_.size()) { return; }
    items_[i] = last;
    last->heapPos = static_cast<int>(i);
    if (!Up(i)) { Down(i); }
  }
  TimerHandler* Pop() {
    TimerHandler* e = top();
    Remove(e);
    return e;
  }

  // Heap order and positions hold (debug checks).
  bool Valid() const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->heapPos != static_cast<int>(i)) { return false; }
      if (i > 0 && Less(items_[i], items_[(i - 1) / 2])) { return false; }
    }
    return true;
  }

 private:
  static bool Less(const TimerHandler* a, const TimerHandler* b) {
    return a->exeTime < b->exeTime || (a->exeTime == b->exeTime && a->order < b->order);
  }
  void Place(std::size_t i, TimerHandler* e) {
    items_[i] = e;
    e->heapPos = static_cast<int>(i);
  }
  // Moves the entry at i towards the root while it is due before its parent; true if it moved.
  bool Up(std::size_t i) {
    TimerHandler* e = items_[i];
    const std::size_t start = i;
    while (i > 0) {
      const std::size_t parent = (i - 1) / 2;
      if (!Less(e, items_[parent])) { break; }
      Place(i, items_[parent]);
      i = parent;
    }
    Place(i, e);
    return i != start;
  }
  void Down(std::size_t i) {
    TimerHandler* e = items_[i];
    const std::size_t n = items_.size();
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= n) { break; }
      if (child + 1 < n && Less(items_[child + 1], items_[child])) { ++child; }
      if (!Less(items_[child], e)) { break; }
      Place(i, items_[child]);
      i = child;
    }
    Place(i, e);
  }

  std::vector<TimerHandler*> items_;
};

}  // namespace game
