// Prefab templates: a tree of object descriptions parsed from the JSON prefab format
// (docs/formats.md), held outside the world and instanced into it on demand. Parsing touches
// nothing global, so it may run on a loader thread; Validate and Instantiate use the component
// registry and the layer names, on the main thread. Errors name the file and the object's
// path in the tree: "Enemies/enemy_a.prefab: /enemy_a/model/gun: unknown component 'Foo'".
// Images a prefab names (material textures, light maps) are found by the finders other modules
// register and decoded with the prefab, on the loader thread, so instances only look them up.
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

#include "engine/assets/image_decoder.h"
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

// An image path a prefab names, with who names it for error texts ("material 'ground'").
struct PrefabImageUse {
  std::string path;
  std::string what;
};

// One image decoded with the prefab: the pixels, or why there are none (the text names the
// prefab, the user and the path; the loader logs it once when the prefab arrives).
struct PrefabImage {
  std::shared_ptr<const DecodedImage> image;
  std::string error;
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

  // [SECTION] images
  // A finder lists the images a template names. Finders run on loader threads, so they only
  // read the template; one that throws is skipped (Validate or Instantiate reports the bad
  // property). Registering a key again replaces that finder. Register at start-up.
  using ImageFinder = std::function<void(const PrefabTemplate& prefab, std::vector<PrefabImageUse>& out)>;
  static void SetImageFinder(const std::string& key, ImageFinder finder);
  // Every finder's images, in registration order.
  std::vector<PrefabImageUse> ImageUses() const;
  // Reads one image by its normalised resource path; throws AssetError.
  using ImageReader = std::function<DecodedImage(const std::string& path)>;
  // Decodes every image the finders list, once per path; failures are kept, not thrown (a
  // path that would leave the resource roots fails here). Any thread, before the template is
  // shared. The asset loader calls it for every prefab it loads.
  void LoadImages(const ImageReader& read);
  bool imagesLoaded() const { return images_loaded_; }
  // The image at a path (normalised); null when LoadImages never saw it.
  const PrefabImage* Image(std::string_view path) const;
  // The texts of the images that failed, in the order they were listed.
  std::vector<std::string> ImageErrors() const;

 private:
  std::string source_;
  PrefabNode root_;
  std::shared_ptr<const detail::JsonDocument> doc_;
  std::vector<std::pair<std::string, PropertyReader>> sections_;
  std::vector<std::pair<std::string, PrefabImage>> images_;  // by normalised path, in listed order
  bool images_loaded_ = false;
};

}  // namespace eng
