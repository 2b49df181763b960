// Registrations that hold raw owner pointers (message observers, scheduled callbacks) are the
// owners' to remove; one forgotten removal is a call into a freed object later. In debug and
// sanitizer builds the registries that hold such pointers sign up here, and every owner that
// goes (each module singleton, as it is destroyed) is checked against them: what it still has
// registered is reported as an error naming the owner and each registration. Release builds
// compile the checks away.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace game::owner_watch {

#if defined(PARAPET_OWNER_CHECKS) || !defined(NDEBUG)  // debug builds, the sanitizer preset included
inline constexpr bool kEnabled = true;
#else
inline constexpr bool kEnabled = false;
#endif

// What a registry still holds for an owner address: one text per registration
// ("'ui_score_refresh' ViewBattle:OnRefresh"). The address is only compared, never followed.
using Lister = std::function<std::vector<std::string>(std::uintptr_t owner)>;

// A registry signs up (its name heads the report) and off again when it goes.
void AddRegistry(const void* registry, std::string name, Lister lister);
void RemoveRegistry(const void* registry);

// The owner at that address is gone (or going, past its own clean-up): reports, once per
// registry, everything still registered for it. Returns how many registrations were reported.
int OwnerGone(std::uintptr_t owner, const std::type_info& type);
template <class T>
int OwnerGone(const T* owner) {
  if constexpr (!kEnabled) { return 0; }
  return OwnerGone(reinterpret_cast<std::uintptr_t>(static_cast<const void*>(owner)), typeid(T));
}

}  // namespace game::owner_watch
