// The process-wide registry of layer and tag names. Layer 0 is "Default"; names keep the slot
// they were first given. Main-thread only, like the rest of the scene.
#include "engine/core/tags_layers.h"

#include <array>
#include <set>
#include <string>

#include "engine/log/log.h"

namespace eng {

namespace {

// Keeps layer names in a fixed array, where the index is the layer number, and tags in a set.
// NameToLayer registers a name it does not find, and GetMask goes through it, so building a mask
// can use up slots; LayerToName and IsRegistered only read.
constexpr int kLayerCount = 32;

std::array<std::string, kLayerCount>& LayerNames() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n{};
    n[0] = "Default";
    return n;
  }();
  return names;
}

std::set<std::string, std::less<>>& TagNames() {
  static std::set<std::string, std::less<>> names{"Untagged"};
  return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Free slots hold empty strings, so an empty name would otherwise match the first free one.
  if (name.empty()) { return -1; }
  auto& names = LayerNames();
  for (int i = 0; i < kLayerCount; ++i) {
    if (names[static_cast<size_t>(i)] == name) { return i; }
  }
  // Reached only after the whole array was searched, so a known name gets no second slot.
  for (int i = 0; i < kLayerCount; ++i) {
    if (names[static_cast<size_t>(i)].empty()) {
      names[static_cast<size_t>(i)] = std::string(name);
      return i;
    }
  }
  log::Error("Layers: all 32 layers are taken; \"" + std::string(name) + "\" has no layer");
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) { return {}; }
  return LayerNames()[static_cast<size_t>(layer)];
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    // Layers 0 and 3 give 1 | 8 = 9; -1 is skipped because it is no valid shift count.
    if (layer >= 0) { mask |= 1U << static_cast<unsigned>(layer); }
  }
  return mask;
}

void Tags::Register(std::string_view tag) {
  if (tag.empty()) { return; }
  auto& names = TagNames();
  if (names.find(tag) == names.end()) { names.emplace(tag); }
}

bool Tags::IsRegistered(std::string_view tag) { return TagNames().find(tag) != TagNames().end(); }

}  // namespace eng
