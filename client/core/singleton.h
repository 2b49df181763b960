// Module singletons: created on first use through Inst(), never recreated while the client
// runs. OnCreate runs once, before Inst() returns, on the object itself. A registry keeps the
// order of creation so a test can tear every module down (newest first) and start a fresh
// client in the same process.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>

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
void ReportReentrantCreation(const char* type_name);
}

// Base of the client's modules (the message center, the scheduler, every manager).
template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  static T* Inst() {
    if (!m_instance) {
      if (creating_) detail::ReportReentrantCreation(typeid(T).name());
      creating_ = true;
      auto obj = std::make_unique<T>();
      obj->OnCreate();
      creating_ = false;
      m_instance = std::move(obj);
      SingletonRegistry::Register([] { m_instance.reset(); });
    }
    return m_instance.get();
  }
  static bool HasInstance() { return m_instance != nullptr; }

  // Forces creation at a chosen moment: call it through Inst().
  void PreInit() {}
  // Creation hook; an override calls the base first.
  virtual void OnCreate() {}

 private:
  static inline std::unique_ptr<T> m_instance;
  static inline bool creating_ = false;
};

// Same shape, a separate base for data proxies (the player record's proxy).
template <class T>
class SingletonProxy {
 public:
  virtual ~SingletonProxy() = default;

  static T* Inst() {
    if (!m_instance) {
      if (creating_) detail::ReportReentrantCreation(typeid(T).name());
      creating_ = true;
      auto obj = std::make_unique<T>();
      obj->OnCreate();
      creating_ = false;
      m_instance = std::move(obj);
      SingletonRegistry::Register([] { m_instance.reset(); });
    }
    return m_instance.get();
  }
  static bool HasInstance() { return m_instance != nullptr; }
  void PreInit() {}
  virtual void OnCreate() {}

 private:
  static inline std::unique_ptr<T> m_instance;
  static inline bool creating_ = false;
};

}  // namespace game
