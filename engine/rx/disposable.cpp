// Disposables: see disposable.h.
#include "engine/rx/disposable.h"

#include <algorithm>
#include <utility>

namespace eng::rx {

namespace {

class ActionDisposable final : public IDisposable {
 public:
  explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}
  void Dispose() override {
    if (done_) { return; }
    done_ = true;
    // Moved out first: the action may drop the last reference to this handle.
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) { action(); }
  }

 private:
  std::function<void()> action_;
  bool done_ = false;
};

class NoopDisposable final : public IDisposable {
 public:
  void Dispose() override {}
};

}  // namespace

Disposable MakeDisposable(std::function<void()> action) {
  return std::make_shared<ActionDisposable>(std::move(action));
}

Disposable EmptyDisposable() { return std::make_shared<NoopDisposable>(); }

void CompositeDisposable::Add(Disposable d) {
  if (!d) { return; }
  if (disposed_) {
    d->Dispose();
    return;
  }
  items_.push_back(std::move(d));
}

bool CompositeDisposable::Remove(const Disposable& d) {
  auto it = std::find(items_.begin(), items_.end(), d);
  if (it == items_.end()) { return false; }
  Disposable held = std::move(*it);
  items_.erase(it);
  held->Dispose();
  return true;
}

void CompositeDisposable::Dispose() {
  disposed_ = true;
  Clear();
}

void CompositeDisposable::Clear() {
  // Taken out first: a Dispose may add to or clear this composite again.
  std::vector<Disposable> items = std::move(items_);
  items_.clear();
  for (auto& d : items) { d->Dispose(); }
}

}  // namespace eng::rx
