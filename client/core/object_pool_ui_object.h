// Last-in first-out pool of UI objects made by a creation function, with the list of those
// handed out. DisposePoolItems takes every object (free and handed out) off the screen and
// disposes it. Giving back an object that is not handed out is refused with an error.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/diagnostics/type_name.h"
#include "engine/log/log.h"

namespace game {

template <class T>
class ObjectPoolUiObject {
 public:
  using Ptr = std::shared_ptr<T>;
  explicit ObjectPoolUiObject(std::function<Ptr()> funCreate) : m_funCreate(std::move(funCreate)) {}

  // Pops a free object or makes one; null (logged) when the creation function gives none.
  Ptr Get() {
    Ptr element;
    if (!m_Stack.empty()) {
      element = m_Stack.back();
      m_Stack.pop_back();
    } else {
      if (m_funCreate) { element = m_funCreate(); }
      if (!element) {
        eng::log::Error("ObjectPoolUiObject<" + ReadableTypeName(typeid(T)) +
                        ">::Get: the creation function made nothing");
        return nullptr;
      }
      ++countAll;
    }
    usingItems.push_back(element);
    return element;
  }
  void Recover(const Ptr& element) {
    auto it = std::find(usingItems.begin(), usingItems.end(), element);
    if (!element || it == usingItems.end()) {
      eng::log::Error("ObjectPoolUiObject<" + ReadableTypeName(typeid(T)) +
                      ">::Recover refused: object not handed out");
      return;
    }
    usingItems.erase(it);
    m_Stack.push_back(element);
  }
  // Forgets the free objects only.
  void Reset() { m_Stack.clear(); }
  // The free objects, top of the stack first.
  std::vector<Ptr> CloneAll() const { return {m_Stack.rbegin(), m_Stack.rend()}; }
  void DisposePoolItems() {
    for (auto& e : m_Stack) {
      e->RemoveFromParent();
      e->Dispose();
    }
    m_Stack.clear();
    for (auto& e : usingItems) {
      e->RemoveFromParent();
      e->Dispose();
    }
    usingItems.clear();
  }
  int countActive() const { return static_cast<int>(usingItems.size()); }
  int countInactive() const { return static_cast<int>(m_Stack.size()); }

  std::vector<Ptr> m_Stack;
  std::function<Ptr()> m_funCreate;
  std::vector<Ptr> usingItems;  // in the order handed out
  int countAll = 0;
};

}  // namespace game
