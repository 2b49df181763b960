// Pool of disposable objects that also tracks the ones handed out, so a whole pool can be
// disposed at once (free ones first, then those in use). Objects stay owned by the pool
// after disposal; they are simply no longer handed out.
#pragma once

#include <algorithm>
#include <vector>

#include "client/core/object_pool.h"

namespace game {

template <class T>
class ObjectPoolDisposable : public ObjectPool<T> {
 public:
  ObjectPoolDisposable() = default;

  T* Get() override {
    T* element = ObjectPool<T>::Get();
    usingItems.push_back(element);
    return element;
  }

  void Recover(T* element) override {
    if (!this->Accepts(element)) { return; }
    auto it = std::find(usingItems.begin(), usingItems.end(), element);
    if (it != usingItems.end()) { usingItems.erase(it); }
    ObjectPool<T>::Recover(element);
  }

  // Disposes every free object, then every object in use (in the order handed out).
  void DisposePoolItems() {
    auto free_items = this->m_Stack;
    this->ForgetFree();
    for (T* item : free_items) { item->Dispose(); }
    auto in_use = std::move(usingItems);
    usingItems.clear();
    for (T* item : in_use) { item->Dispose(); }
  }

  // Objects handed out and not yet given back, in the order handed out.
  std::vector<T*> usingItems;
};

}  // namespace game
