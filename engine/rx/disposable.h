// Disposables: handles that end a subscription or release a resource when disposed.
// MakeDisposable wraps an action that runs at most once; CompositeDisposable collects
// handles and disposes them together, in the order they were added. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace eng::rx {

struct Unit {
  bool operator==(const Unit&) const = default;
};

class IDisposable {
 public:
  virtual ~IDisposable() = default;
  virtual void Dispose() = 0;
};

using Disposable = std::shared_ptr<IDisposable>;

// Runs action on the first Dispose only (a Dispose from inside the action does nothing).
Disposable MakeDisposable(std::function<void()> action);
// A handle whose Dispose does nothing.
Disposable EmptyDisposable();

class CompositeDisposable : public IDisposable {
 public:
  CompositeDisposable() = default;
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;
  ~CompositeDisposable() override = default;  // does not dispose: ownership of the work stays explicit

  // Keeps d; once this composite is disposed, d is disposed at once instead. Null is ignored.
  void Add(Disposable d);
  // Removes d and disposes it; false when d was not held.
  bool Remove(const Disposable& d);
  // Disposes every held handle in the order added and empties the list; later Adds dispose at once.
  void Dispose() override;
  // Disposes and empties like Dispose, but the composite stays usable.
  void Clear();
  size_t Count() const { return items_.size(); }
  bool IsDisposed() const { return disposed_; }

 private:
  std::vector<Disposable> items_;
  bool disposed_ = false;
};

}  // namespace eng::rx
