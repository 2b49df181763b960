// Module singletons: created on first use through Inst(), never recreated while the client
// runs. OnCreate runs once, before Inst() returns, on the object itself. A registry keeps the
// order of creation so a test can tear every module down (newest first) and start a fresh
// client in the same process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include "client/core/owner_watch.h"

namespace game {

class SingletonRegistry {
 public:
  // Called by the singleton bases after a module was created.
  static void Register(std::function<void()> destroy);
  // Destroys every module, newest first. For tests and the end of the process.
  static void DestroyAll();
  static std::size_t Count();
};

namespace detail {
void ReportReentrantCreation(const std::type_info& type);

// Shared body of the singleton bases' Inst(). The instance is stored only once OnCreate has
// returned; a module that reaches its own Inst() from OnCreate gets the object under
// construction (and an error), never a second copy or an endless recursion. A throwing
// OnCreate leaves no instance behind, so the next Inst() tries again.
template <class T>
T* CreateOnce(std::unique_ptr<T>& instance, T*& constructing) {
  if (instance) { return instance.get(); }
  if (constructing != nullptr) {
    ReportReentrantCreation(typeid(T));
    return constructing;
  }
  auto obj = std::make_unique<T>();
  constructing = obj.get();
  struct Reset {
    T*& p;
    ~Reset() { p = nullptr; }
  } reset{constructing};
  obj->OnCreate();
  instance = std::move(obj);
  SingletonRegistry::Register([&instance] {
    // The address is kept to compare only: registrations left under it outlive the module.
    const auto address = reinterpret_cast<std::uintptr_t>(static_cast<const void*>(instance.get()));
    instance.reset();
    owner_watch::OwnerGone(address, typeid(T));
  });
  return instance.get();
}

// What both singleton bases are: Inst() makes the one T on first use.
template <class T>
class SingletonBase {
 public:
  virtual ~SingletonBase() = default;

  static T* Inst() { return CreateOnce<T>(m_instance, constructing_); }
  static bool HasInstance() { return m_instance != nullptr; }
  // The instance once created, or null; never creates (null again from teardown on).
  static T* Existing() { return m_instance.get(); }

  // Forces creation at a chosen moment: call it through Inst().
  void PreInit() {}
  // Creation hook; an override calls the base first.
  virtual void OnCreate() {}

 private:
  static inline std::unique_ptr<T> m_instance;
  static inline T* constructing_ = nullptr;  // set while OnCreate runs
};
}  // namespace detail

// Base of the client's modules (the message center, the scheduler, every manager).
template <class T>
class Singleton : public detail::SingletonBase<T> {};

// Same shape, a separate base for data proxies (the player record's proxy).
template <class T>
class SingletonProxy : public detail::SingletonBase<T> {};

}  // namespace game
