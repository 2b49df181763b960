// The registered UI package hooks.
#include "client/resources/ui_package_bridge.h"

#include <utility>

namespace game {

namespace {
UiPackageHooks& Hooks() {
  static UiPackageHooks hooks;
  return hooks;
}
}  // namespace

void UiPackageBridge::Set(UiPackageHooks hooks) { Hooks() = std::move(hooks); }
const UiPackageHooks& UiPackageBridge::Get() { return Hooks(); }

}  // namespace game
