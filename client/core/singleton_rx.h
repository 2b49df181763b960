// A module singleton that owns the disposables of its subscriptions and releases them
// together, in the order they were added. DisposeTo helpers chain a subscription into an
// owner: SingletonRxExtends::DisposeTo(stream.Subscribe(...), *this).
#pragma once

#include <utility>
#include <vector>

#include "client/core/singleton.h"
#include "engine/rx/disposable.h"

namespace game {

class IDisposableContainer {
 public:
  virtual ~IDisposableContainer() = default;
  virtual eng::rx::Disposable AddDisposable(eng::rx::Disposable disposable) = 0;
};

class ISingletonRx {
 public:
  virtual ~ISingletonRx() = default;
  virtual void Reset() = 0;
  virtual void Clear() = 0;
};

struct SingletonRxExtends {
  static eng::rx::Disposable DisposeTo(eng::rx::Disposable disposable, IDisposableContainer& container) {
    return container.AddDisposable(std::move(disposable));
  }
  // Disposes every entry in the order added and leaves the list empty. The list is taken
  // first, so a Dispose that adds to it does not disturb the walk.
  static void DisposeAll(std::vector<eng::rx::Disposable>& collection) {
    auto taken = std::move(collection);
    collection.clear();
    for (auto& d : taken) {
      if (d) { d->Dispose(); }
    }
  }
  static eng::rx::Disposable DisposeTo(eng::rx::Disposable disposable,
                                       std::vector<eng::rx::Disposable>& collection) {
    if (disposable) { collection.push_back(disposable); }
    return disposable;
  }
};

template <class T>
class SingletonRx : public Singleton<T>, public IDisposableContainer, public ISingletonRx {
 public:
  // Appends and returns the same disposable, so a call can wrap a Subscribe.
  eng::rx::Disposable AddDisposable(eng::rx::Disposable disposable) override {
    if (disposable) { disposables.push_back(disposable); }
    return disposable;
  }
  // Disposes each entry in list order, then empties the list. The argument is unused.
  virtual void DisposeAllDisposables(bool unused = false) {
    (void)unused;
    SingletonRxExtends::DisposeAll(disposables);
  }
  void Clear() override { DisposeAllDisposables(); }
  void Reset() override {}

  std::vector<eng::rx::Disposable> disposables;
};

}  // namespace game
