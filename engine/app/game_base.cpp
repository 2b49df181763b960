// Start-up of a game: the entry component, its start-up routine and the module order.
#include "engine/app/game_base.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/log/log.h"

namespace eng {
namespace {

// Non-owning. Awake sets it, and OnDestroy or the destructor clears it, whichever comes first.
GameBase* g_instance = nullptr;

std::string Describe(const std::exception_ptr& error) { return log::ExceptionText(error); }

}  // namespace

std::string IModule::ModuleName() const {
  // typeid on the dereferenced this gives the dynamic type, so a derived module reports its own
  // class, not IModule.
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangled text is allocated with malloc, hence std::free as the deleter. If demangling
  // fails, the mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

GameBase::~GameBase() {
  // The comparison keeps a rejected second entry from clearing the pointer to the one that is
  // running.
  if (g_instance == this) { g_instance = nullptr; }
}

GameBase* GameBase::Instance() { return g_instance; }

void GameBase::Awake() {
  if (g_instance != nullptr && g_instance != this) {
    log::Error("GameBase: an entry component already runs on \"" + g_instance->gameObject()->name() +
               "\"; the one on \"" + gameObject()->name() + "\" does not start up");
    // Leaves phase_ at NotStarted and runner_ null, so OnDestroy of this component has no routine
    // to stop.
    return;
  }
  // Published before CreateModules and the start-up routine, so both can already use Instance().
  g_instance = this;
  GameObject::DontDestroyOnLoad(gameObject());
  RoutineRunner* runner = gameObject()->GetComponent<RoutineRunner>();
  if (runner == nullptr) { runner = gameObject()->AddComponent<RoutineRunner>(); }
  runner_ = runner;
  // Must be filled before StartCoroutine, because StartUp walks a copy of this list.
  modules_ = CreateModules();
  startup_ = runner->StartCoroutine(StartUp());
}

void GameBase::OnDestroy() {
  // The start-up routine refers to this component; it must not outlive it on the runner.
  if (RoutineRunner* runner = runner_.Get()) { runner->StopCoroutine(startup_); }
  if (g_instance == this) { g_instance = nullptr; }
}

std::vector<IModule*> GameBase::CreateModules() { return {}; }

Routine GameBase::OnBeforeInit() { co_return; }

Routine GameBase::OnGameStart() { co_return; }

Routine GameBase::StartUp() {
  phase_ = StartupPhase::BeforeInit;
  co_yield Guarded(OnBeforeInit(), "OnBeforeInit");
  phase_ = StartupPhase::InitModules;
  // A copy: a module's Init must not be able to change the list being walked.
  const std::vector<IModule*> modules = modules_;
  for (size_t i = 0; i < modules.size(); ++i) {
    IModule* module = modules[i];
    if (module == nullptr) {
      log::Error("GameBase: module " + std::to_string(i) + " of the module list is null; skipped");
      continue;
    }
    current_module_ = module;
    // Taken once by value, so the log line and the error text of Guarded carry the same name.
    const std::string name = module->ModuleName();
    log::Debug("GameBase: init module " + name);
    co_yield Guarded(module->Init(), "module " + name + " Init");
  }
  current_module_ = nullptr;
  phase_ = StartupPhase::GameStart;
  co_yield Guarded(OnGameStart(), "OnGameStart");
  phase_ = StartupPhase::Running;
}

// inner and what are taken by value, so they live in the coroutine frame across every suspension;
// references to the caller's temporaries would dangle after the first yield.
Routine GameBase::Guarded(Routine inner, std::string what) {
  for (;;) {
    bool more = false;
    bool failed = false;
    try {
      more = inner.MoveNext();
    } catch (...) {
      failed = true;
      log::Exception("GameBase: " + what + " threw: " + Describe(std::current_exception()),
                     log::CaptureStack(2));
    }
    // A throw ends this wrapper just like a normal finish, which is what lets StartUp go on to its
    // next step.
    if (failed || !more) { co_return; }
    // Passes on whatever inner is waiting for, so the wrapped routine keeps its own pacing.
    co_yield inner.CurrentWaitShared();
  }
}

}  // namespace eng
