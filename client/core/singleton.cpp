// The registry of created module singletons, in creation order.
#include "client/core/singleton.h"

#include <string>
#include <vector>

#include "engine/log/log.h"

namespace game {

namespace {
std::vector<std::function<void()>>& Destroyers() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void SingletonRegistry::Register(std::function<void()> destroy) { Destroyers().push_back(std::move(destroy)); }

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
void ReportReentrantCreation(const char* type_name) {
  eng::log::Error(std::string("module created again from its own OnCreate: ") + type_name);
}
}  // namespace detail

}  // namespace game
