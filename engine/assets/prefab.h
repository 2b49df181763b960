// Prefab templates: a tree of object descriptions parsed from the JSON prefab format
// (docs/formats.md), held outside the world and instanced into it on demand. Parsing touches
// nothing global, so it may run on a loader thread; Validate and Instantiate use the component
// registry and the layer names, on the main thread. Errors name the file and the object's
// path in the tree: "Enemies/enemy_a.prefab: /enemy_a/model/gun: unknown component 'Foo'".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/property_reader.h"

namespace eng {

class GameObject;
class Transform;

namespace detail {
struct JsonDocument;
}

struct PrefabComponent {
  std::string type;  // registered type name
  bool enabled = true;
  PropertyReader properties;  // empty when the description has none
};

struct PrefabNode {
  std::string name;
  std::string path;  // "/root/child", for error texts
  std::string tag = "Untagged";
  std::string layer = "Default";
  bool active = true;
  glm::vec3 position{0.0F};  // local
  glm::vec3 rotation{0.0F};  // local Euler angles, degrees
  glm::vec3 scale{1.0F};     // local
  std::vector<PrefabComponent> components;
  std::vector<PrefabNode> children;
};

// Where a new instance goes. Without a parent it is a root; without a position or rotation it
// keeps the template root's local pose (under the parent, if any).
struct InstantiateOptions {
  Transform* parent = nullptr;
  std::optional<glm::vec3> position;  // world space
  std::optional<glm::quat> rotation;  // world space
};

class PrefabTemplate {
 public:
  static constexpr int kFormatVersion = 1;
  static constexpr int kMaxDepth = 64;  // deeper trees are refused, not recursed into

  // Throws AssetError for malformed JSON or a description that breaks the format.
  static PrefabTemplate Parse(std::string_view json_text, std::string source);

  const std::string& source() const { return source_; }
  // The template may be changed (the game rescales cached templates); later instances follow.
  PrefabNode& root() { return root_; }
  const PrefabNode& root() const { return root_; }

  // Top-level sections kept for the readers of later formats ("materials", "clips").
  bool HasSection(std::string_view name) const;
  PropertyReader Section(std::string_view name) const;  // empty reader when absent

  // Checks every component type against the registry and lets each one read its properties on
  // a detached instance, and checks the layer names. Throws AssetError.
  void Validate() const;

  // Builds a copy in the current engine's world. The whole tree is built inactive and then
  // activated, so every Awake sees its finished hierarchy and properties. Throws AssetError
  // (and leaves nothing behind but a destroy-queued inactive object) on a bad component.
  GameObject* Instantiate(const InstantiateOptions& options = {}) const;
  GameObject* Instantiate(const glm::vec3& position, Transform* parent = nullptr) const;
  GameObject* Instantiate(Transform* parent) const;

  // Steps other modules add to every instantiation: run in registration order on the finished,
  // still inactive tree (renderers resolve their material names against the "materials"
  // section here). A hook that throws AssetError fails the instantiation like a bad component.
  // Registering a key again replaces that hook. Main thread only.
  using InstantiateHook = std::function<void(const PrefabTemplate& prefab, GameObject& root)>;
  static void SetInstantiateHook(const std::string& key, InstantiateHook hook);

 private:
  std::string source_;
  PrefabNode root_;
  std::shared_ptr<const detail::JsonDocument> doc_;
  std::vector<std::pair<std::string, PropertyReader>> sections_;
};

}  // namespace eng
