// The registry of created module singletons, in creation order.
#include "client/core/singleton.h"

#include <string>
#include <vector>

#include "client/diagnostics/type_name.h"
#include "engine/log/log.h"

namespace game {

namespace {
std::vector<std::function<void()>>& Destroyers() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void SingletonRegistry::Register(std::function<void()> destroy) {
  Destroyers().push_back(std::move(destroy));
}

void SingletonRegistry::DestroyAll() {
  // Newest first: a module may use the ones created before it while it goes.
  auto& list = Destroyers();
  while (!list.empty()) {
    auto destroy = std::move(list.back());
    list.pop_back();
    destroy();
  }
}

std::size_t SingletonRegistry::Count() { return Destroyers().size(); }

namespace detail {
void ReportReentrantCreation(const std::type_info& type) {
  eng::log::Error("module " + ReadableTypeName(type) +
                  " reached its own Inst() from OnCreate: the object under construction is returned");
}
}  // namespace detail

}  // namespace game
