// Last-in first-out pool of plain objects. The pool owns every object it created; they live
// as long as the pool, so a pointer handed out stays valid until the pool goes. Giving back a
// pointer the pool did not create, or one that is already free, is refused with an error:
// handing one object to two users at once would corrupt both.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "client/diagnostics/type_name.h"
#include "engine/log/log.h"

namespace game {

template <class T>
class ObjectPool {
 public:
  using ElementAction = std::function<void(T*)>;

  explicit ObjectPool(ElementAction on_get = {}, ElementAction on_release = {})
      : m_ActionOnGet(std::move(on_get)), m_ActionOnRelease(std::move(on_release)) {}
  virtual ~ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Pops a free object, or creates one when none is free; runs the get action on it.
  virtual T* Get() {
    T* element = nullptr;
    if (m_Stack.empty()) {
      owned_.push_back(std::make_unique<T>());
      element = owned_.back().get();
      created_.insert(element);
      ++countAll;
    } else {
      element = m_Stack.back();
      m_Stack.pop_back();
      free_.erase(element);
    }
    if (m_ActionOnGet) { m_ActionOnGet(element); }
    return element;
  }

  // Runs the release action and pushes the object back. Null, foreign or already-free
  // objects are refused with an error and the pool is left unchanged.
  virtual void Recover(T* element) {
    if (!Accepts(element)) { return; }
    if (m_ActionOnRelease) { m_ActionOnRelease(element); }
    m_Stack.push_back(element);
    free_.insert(element);
  }

  int countActive() const { return countAll - countInactive(); }
  int countInactive() const { return static_cast<int>(m_Stack.size()); }
  // The free objects, top of the stack (next handed out) first.
  std::vector<T*> CloneAll() const { return {m_Stack.rbegin(), m_Stack.rend()}; }

  // Number of objects the pool has created.
  int countAll = 0;

 protected:
  // True when element was created here and is currently handed out.
  bool Accepts(T* element) const {
    const char* why = nullptr;
    if (element == nullptr) {
      why = "null object";
    } else if (!created_.contains(element)) {
      why = "object not created by this pool";
    } else if (free_.contains(element)) {
      why = "object given back twice";
    }
    if (why == nullptr) { return true; }
    eng::log::Error("ObjectPool<" + ReadableTypeName(typeid(T)) + ">::Recover refused: " + why);
    return false;
  }

  // Forgets the free objects (they stay owned by the pool).
  void ForgetFree() {
    m_Stack.clear();
    free_.clear();
  }

  std::vector<T*> m_Stack;  // free objects, top at the back
  ElementAction m_ActionOnGet;
  ElementAction m_ActionOnRelease;

 private:
  std::vector<std::unique_ptr<T>> owned_;
  std::unordered_set<T*> created_;
  std::unordered_set<T*> free_;
};

}  // namespace game
