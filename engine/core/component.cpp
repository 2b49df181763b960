// Component basics: enabling (which drives OnEnable/OnDisable), the type name used by prefabs
// and diagnostics, and the report of an exception caught at a hook.
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/hook_call.h"
#include "engine/log/log.h"

namespace eng {

Transform& Component::transform() const { return owner_->transform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) { return; }
  enabled_ = enabled;
  if (owner_ != nullptr) { owner_->SyncComponent(this); }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ != nullptr && owner_->activeInHierarchy();
}

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string name =
      (status == 0 && demangled != nullptr) ? std::string(demangled.get()) : std::string(mangled);
  // The class's own name: namespaces are dropped unless the name is a template instance.
  if (name.find('<') == std::string::npos) {
    if (const size_t colon = name.rfind("::"); colon != std::string::npos) { name.erase(0, colon + 2); }
  }
  return name;
}

namespace detail {

std::string DescribeException(std::exception_ptr error) { return log::ExceptionText(error); }

void ReportHookException(const Component* comp, const char* hook, std::exception_ptr error) {
  std::string object = "(detached)";
  if (const GameObject* owner = comp->gameObject()) { object = "\"" + owner->name() + "\""; }
  std::string text;
  try {
    text = comp->TypeName() + "." + hook + " on " + object + " threw: " + DescribeException(error);
  } catch (...) { text = std::string("a component hook ") + hook + " threw"; }
  try {
    log::Exception(text, log::CaptureStack(2));
  } catch (...) {
    // the logger failed as well; nothing more can be reported from here
  }
}

}  // namespace detail
}  // namespace eng
