// Named layers (0..31, for physics masks) and tags, registered once by name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

class Layers {
 public:
  // Index of a layer name, registering it when new; -1 when all 32 slots are taken.
  static int NameToLayer(std::string_view name);
  // Name of a layer index; empty when unregistered.
  static std::string LayerToName(int layer);
  // Mask with the bits of the named layers; unknown names are registered.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

class Tags {
 public:
  static void Register(std::string_view tag);
  static bool IsRegistered(std::string_view tag);
};

}  // namespace eng
