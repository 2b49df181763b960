// The registries under watch and the report of an owner that went with registrations left.
#include "client/core/owner_watch.h"

#include <algorithm>
#include <utility>

#include "client/diagnostics/type_name.h"
#include "engine/log/log.h"

namespace game::owner_watch {

namespace {
struct Registry {
  const void* id;
  std::string name;
  Lister lister;
};
std::vector<Registry>& Registries() {
  static std::vector<Registry> list;
  return list;
}
}  // namespace

void AddRegistry(const void* registry, std::string name, Lister lister) {
  if constexpr (!kEnabled) { return; }
  RemoveRegistry(registry);
  Registries().push_back({registry, std::move(name), std::move(lister)});
}

void RemoveRegistry(const void* registry) {
  auto& list = Registries();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Registry& r) { return r.id == registry; }),
             list.end());
}

int OwnerGone(std::uintptr_t owner, const std::type_info& type) {
  if constexpr (!kEnabled) { return 0; }
  int reported = 0;
  // A copy: a lister may not change the list, but a report must not be cut by one that does.
  const std::vector<Registry> registries = Registries();
  for (const Registry& r : registries) {
    if (r.id == reinterpret_cast<const void*>(owner) || !r.lister) {
      continue;  // a registry going itself
    }
    const std::vector<std::string> left = r.lister(owner);
    if (left.empty()) { continue; }
    std::string text;
    for (const std::string& one : left) { text += (text.empty() ? "" : ", ") + one; }
    eng::log::Error(r.name + ": " + ReadableTypeName(type) + " is gone but still registered: " + text +
                    " (remove them in its clean-up)");
    reported += static_cast<int>(left.size());
  }
  return reported;
}

}  // namespace game::owner_watch
