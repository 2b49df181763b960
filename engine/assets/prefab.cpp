// Prefab format: parse into a template tree, check it against the component registry, and
// instance it into the world.
#include "engine/assets/prefab.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>

#include "engine/assets/asset_error.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/json_document.h"
#include "engine/assets/resource_roots.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"

namespace eng {

using detail::Json;
using detail::kAssetFields;

namespace {

// Sections that later formats read; the prefab reader keeps them as they are.
constexpr std::array<std::string_view, 2> kSections = {"materials", "clips"};

// Walks the JSON tree and fills PrefabNodes. It only reads the document and writes to the node it
// is handed, and it stops at the first error by throwing. The component registry and layer names
// are not consulted here; that waits for Validate or Instantiate.
class Parser {
 public:
  Parser(const std::string& source, std::shared_ptr<const detail::JsonDocument> doc)
      : source_(source), doc_(std::move(doc)) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& why) const {
    throw AssetError(source_ + ": " + path + ": " + why);
  }

  // Runs a typed read; its error gets the file and object path in front.
  template <class Fn>
  auto At(const std::string& path, Fn&& fn) const {
    // Only AssetError is rewrapped; other exceptions pass through unchanged. Fail never returns,
    // so the catch branch needs no value to return.
    try {
      return fn();
    } catch (const AssetError& e) { Fail(path, e.what()); }
  }

  // Fills out from one object and recurses into its children. Keys that are absent leave the
  // defaults of PrefabNode in place. Until the name is read, errors use the label: the third child
  // of "/enemy_a" is "/enemy_a/[2]" at first and "/enemy_a/gun" afterwards.
  void Node(const Json& j, PrefabNode& out, const std::string& parent_path, const std::string& label,
            int depth) const {
    std::string path = parent_path + "/" + label;
    // The root is depth 0, so depth 64 is still accepted and depth 65 is refused. Checking before
    // anything else keeps the recursion bounded.
    if (depth > PrefabTemplate::kMaxDepth) {
      Fail(path, "objects are nested deeper than " + std::to_string(PrefabTemplate::kMaxDepth) + " levels");
    }
    if (!j.is_object()) { kAssetFields.Expected(source_ + ": " + path, "an object", j); }
    const auto name = j.find("name");
    // The name is looked up ahead of the key loop so that errors from the other keys carry the
    // real path, wherever 'name' stands in the object.
    if (name == j.end()) { Fail(path, "'name' is missing"); }
    out.name = At(path, [&] { return kAssetFields.String(*name, "'name'"); });
    if (out.name.empty()) { Fail(path, "'name' is empty"); }
    path = parent_path + "/" + out.name;
    out.path = path;

    for (const auto& item : j.items()) {
      const std::string& key = item.key();
      const Json& value = item.value();
      if (key == "name") { continue; }
      if (key == "tag") {
        out.tag = At(path, [&] { return kAssetFields.String(value, "'tag'"); });
        if (out.tag.empty()) { Fail(path, "'tag' is empty"); }
      } else if (key == "layer") {
        out.layer = At(path, [&] { return kAssetFields.String(value, "'layer'"); });
        if (out.layer.empty()) { Fail(path, "'layer' is empty"); }
      } else if (key == "active") {
        out.active = At(path, [&] { return kAssetFields.Bool(value, "'active'"); });
      } else if (key == "transform") {
        TransformOf(value, out, path);
      } else if (key == "components") {
        Components(value, out, path);
      } else if (key == "children") {
        // The read is wanted for its type check alone. The lambda returns a pointer because At
        // returns by value, and returning the array itself would copy it.
        At(path, [&] { return &kAssetFields.Array(value, "'children'"); });
        // Sized once before recursing, so the reference to children[i] stays valid while that
        // child is filled; the recursion resizes only the child's own list.
        out.children.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
          Node(value[i], out.children[i], path, "[" + std::to_string(i) + "]", depth + 1);
        }
      } else {
        // Unknown keys are errors, so a misspelt key is reported instead of quietly leaving a
        // default in place.
        Fail(path, "unknown key '" + key + "'");
      }
    }
  }

 private:
  // Each key picks the vector to write and one shared read fills it. Keys that are left out keep
  // the defaults: zero position and rotation, scale one.
  void TransformOf(const Json& t, PrefabNode& out, const std::string& path) const {
    At(path, [&] { return &kAssetFields.Object(t, "'transform'"); });
    for (const auto& item : t.items()) {
      const std::string label = "'transform." + item.key() + "'";
      // Never null at the read below, since the branch for an unknown key throws.
      glm::vec3* target = nullptr;
      if (item.key() == "position") {
        target = &out.position;
      } else if (item.key() == "rotation") {
        target = &out.rotation;
      } else if (item.key() == "scale") {
        target = &out.scale;
      } else {
        Fail(path, "unknown key " + label);
      }
      *target = At(path, [&] { return detail::AsVec3(item.value(), label); });
    }
  }

  // Appends the components in listed order, which is also the order Fill adds them to the object.
  // The type is read first so that later errors can say "component 'Gun'" instead of "component
  // [2]".
  void Components(const Json& list, PrefabNode& out, const std::string& path) const {
    At(path, [&] { return &kAssetFields.Array(list, "'components'"); });
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& c = list[i];
      const std::string label = "component [" + std::to_string(i) + "]";
      At(path, [&] { return &kAssetFields.Object(c, label); });
      PrefabComponent comp;
      const auto type = c.find("type");
      if (type == c.end()) { Fail(path, label + ": 'type' is missing"); }
      comp.type = At(path, [&] { return kAssetFields.String(*type, label + ": 'type'"); });
      if (comp.type.empty()) { Fail(path, label + ": 'type' is empty"); }
      const std::string named = "component '" + comp.type + "'";
      for (const auto& item : c.items()) {
        if (item.key() == "type") { continue; }
        if (item.key() == "enabled") {
          comp.enabled = At(path, [&] { return kAssetFields.Bool(item.value(), named + ": 'enabled'"); });
        } else if (item.key() == "properties") {
          At(path, [&] { return &kAssetFields.Object(item.value(), named + ": 'properties'"); });
          // The reader points into the parsed document instead of copying the properties, so it is
          // given doc_ as well to keep that document alive after the parser is gone.
          comp.properties = detail::PropertyReaderAccess::Make(doc_, item.value());
        } else {
          Fail(path, named + ": unknown key '" + item.key() + "'");
        }
      }
      out.components.push_back(std::move(comp));
    }
  }

  // A reference, so the string must outlive the parser. Parse passes the source_ of the template
  // it is filling, which stays put until parsing is done.
  const std::string& source_;
  std::shared_ptr<const detail::JsonDocument> doc_;
};

// Gives the same "file: object: reason" text as the parser, for the steps that work from a
// finished node and its stored path.
[[noreturn]] void Fail(const std::string& source, const std::string& path, const std::string& why) {
  throw AssetError(source + ": " + path + ": " + why);
}

// For errors that belong to the file as a whole and have no object path.
[[noreturn]] void FailTop(const std::string& source, const std::string& why) {
  throw AssetError(source + ": " + why);
}

// A negative index counts as failure. Validation and instancing both go through here, so they
// refuse a layer with the same text.
int LayerOf(const std::string& source, const PrefabNode& node) {
  const int layer = Layers::NameToLayer(node.layer);
  if (layer < 0) { Fail(source, node.path, "layer '" + node.layer + "': every layer slot is taken"); }
  return layer;
}

// A detached component with its properties read (before Awake can see them).
std::unique_ptr<Component> MakeComponent(const std::string& source, const PrefabNode& node,
                                         const PrefabComponent& described) {
  std::unique_ptr<Component> comp = ComponentRegistry::Create(described.type);
  if (comp == nullptr) { Fail(source, node.path, "unknown component '" + described.type + "'"); }
  // Catches std::exception and not just AssetError, so whatever standard exception a component
  // throws while reading comes out as an AssetError with the file, object and component type in
  // front.
  try {
    comp->ReadProperties(described.properties);
  } catch (const std::exception& e) {
    Fail(source, node.path, "component '" + described.type + "': " + e.what());
  }
  comp->SetEnabled(described.enabled);
  return comp;
}

// Runs the same steps as instancing but drops the results: each component is created, reads its
// properties and is destroyed without ever joining an object. A node's layer and components are
// checked before its children, and the first error ends the walk.
void ValidateNode(const std::string& source, const PrefabNode& node) {
  LayerOf(source, node);
  for (const auto& described : node.components) { MakeComponent(source, node, described); }
  for (const auto& child : node.children) { ValidateNode(source, child); }
}

// Everything but activity and parenting: those differ between the root and the rest.
void Fill(const std::string& source, GameObject* obj, const PrefabNode& node,
          const std::shared_ptr<const std::string>& file) {
  obj->SetSourceFile(file);  // before the components, whose checks may name it
  obj->SetTag(node.tag);
  obj->SetLayer(LayerOf(source, node));
  Transform& t = obj->transform();
  t.SetLocalPosition(node.position);
  t.SetLocalEulerAngles(node.rotation);
  t.SetLocalScale(node.scale);
  // Added last, so tag, layer and local transform are already set when a component joins the
  // object. A throw here leaves obj half built; Instantiate cleans up.
  for (const auto& described : node.components) { obj->AddComponent(MakeComponent(source, node, described)); }
}

void BuildChildren(const std::string& source, GameObject* parent, const PrefabNode& node,
                   const std::shared_ptr<const std::string>& file) {
  for (const auto& child : node.children) {
    GameObject* obj = GameObject::Create(child.name);
    obj->SetActive(child.active);
    // Parented before Fill adds any component, so the components join an object that already hangs
    // under the inactive root. It also means a throw from Fill leaves no half-built child outside
    // the tree.
    obj->transform().SetParent(&parent->transform(), false);
    Fill(source, obj, child, file);
    BuildChildren(source, obj, child, file);
  }
}

}  // namespace

// Parses the document, checks the version, then goes through the top-level keys once. The template
// is returned only when everything passed, so callers never get a partial one. source_ is set
// first because the parser and the errors refer to it.
PrefabTemplate PrefabTemplate::Parse(std::string_view json_text, std::string source) {
  PrefabTemplate out;
  out.source_ = std::move(source);
  std::shared_ptr<const detail::JsonDocument> doc = detail::ParseJsonDocument(json_text, out.source_);
  out.doc_ = doc;
  const Json& top = doc->root;
  if (!top.is_object()) { kAssetFields.Expected(out.source_, "a JSON object at the top", top); }
  const Parser parser(out.source_, doc);
  // A file without a version is accepted. The check comes before the key loop so that an
  // unsupported format is refused for its version, not for some key this reader doesn't know. With
  // kFormatVersion at 1, both 0 and 2 fail.
  if (const auto v = top.find("version"); v != top.end()) {
    int version = 0;
    try {
      version = kAssetFields.Int(*v, "'version'");
    } catch (const AssetError& e) { throw AssetError(out.source_ + ": " + e.what()); }
    if (version < 1 || version > kFormatVersion) {
      FailTop(out.source_, "format version " + std::to_string(version) +
                               " is not supported (this reader knows 1 to " + std::to_string(kFormatVersion) +
                               ")");
    }
  }
  bool has_root = false;
  for (const auto& item : top.items()) {
    const std::string& key = item.key();
    if (key == "version") { continue; }
    if (key == "root") {
      // Depth 0 with an empty parent path: errors say "/[root]" until the name is known, then for
      // example "/enemy_a".
      parser.Node(item.value(), out.root_, "", "[root]", 0);
      has_root = true;
    } else if (std::find(kSections.begin(), kSections.end(), key) != kSections.end()) {
      // Checks only that the section is an object; what it holds is left to whoever reads it.
      kAssetFields.Object(item.value(), out.source_ + ": section '" + key + "'");
      // The prefix puts the section into later errors: a missing "ground" in "materials" reads
      // "property 'materials.ground' is missing".
      out.sections_.emplace_back(key, detail::PropertyReaderAccess::Make(doc, item.value(), key + "."));
    } else {
      FailTop(out.source_, "unknown top-level key '" + key + "'");
    }
  }
  if (!has_root) { FailTop(out.source_, "'root' is missing"); }
  return out;
}

bool PrefabTemplate::HasSection(std::string_view name) const {
  for (const auto& [key, reader] : sections_) {
    if (key == name) { return true; }
  }
  return false;
}

// An absent section and an empty one look the same through the reader; HasSection tells them
// apart. The returned copy shares the document and may outlive the template.
PropertyReader PrefabTemplate::Section(std::string_view name) const {
  for (const auto& [key, reader] : sections_) {
    if (key == name) { return reader; }
  }
  return {};
}

void PrefabTemplate::Validate() const { ValidateNode(source_, root_); }

namespace {
// Hooks and finders are named so a module registering twice replaces its own entry.
template <class F>
void SetByKey(std::vector<std::pair<std::string, F>>& list, const std::string& key, F value) {
  // A replaced entry keeps its place, so the order is that of first registration: registering A, B
  // and then A again still runs A before B.
  for (auto& [k, f] : list) {
    if (k == key) {
      f = std::move(value);
      return;
    }
  }
  list.emplace_back(key, std::move(value));
}

// Created on first use, so a module may register from a static initialiser without depending on
// the order in which files are initialised.
std::vector<std::pair<std::string, PrefabTemplate::InstantiateHook>>& InstantiateHooks() {
  static std::vector<std::pair<std::string, PrefabTemplate::InstantiateHook>> hooks;
  return hooks;
}
}  // namespace

// An empty hook is stored too and is skipped when instancing, which turns that key off without
// disturbing the order of the others.
void PrefabTemplate::SetInstantiateHook(const std::string& key, InstantiateHook hook) {
  SetByKey(InstantiateHooks(), key, std::move(hook));
}

GameObject* PrefabTemplate::Instantiate(const InstantiateOptions& options) const {
  GameObject* root = GameObject::Create(root_.name);
  root->SetActive(false);  // nothing wakes until the whole tree is there
  try {
    if (options.parent != nullptr) { root->transform().SetParent(options.parent, false); }
    // One shared string serves the whole tree, so the objects don't each hold a copy of the file
    // name.
    const auto file = std::make_shared<const std::string>(source_);
    Fill(source_, root, root_, file);
    // World placement has to follow both SetParent and Fill: it depends on the parent, and Fill
    // writes the template's local pose, which would overwrite it. Scale has no override.
    if (options.position) { root->transform().SetPosition(*options.position); }
    if (options.rotation) { root->transform().SetRotation(*options.rotation); }
    BuildChildren(source_, root, root_, file);
    // Walks the live list, so a hook must not register a new key from here: growing the list could
    // move the entries being walked.
    for (const auto& [key, hook] : InstantiateHooks()) {
      if (hook) { hook(*this, *root); }
    }
  } catch (...) {
    // Catches everything, including exceptions from hooks, so the partial tree goes whatever
    // failed; the original exception is then rethrown.
    GameObject::Destroy(root);
    throw;
  }
  // A template whose root is inactive yields an instance that stays inactive until someone
  // activates it.
  root->SetActive(root_.active);
  return root;
}

// [SECTION] images

namespace {
// Finders are registered on the main thread and read from loader threads.
std::mutex& FinderMutex() {
  static std::mutex m;
  return m;
}
// Hold FinderMutex whenever this list is touched.
std::vector<std::pair<std::string, PrefabTemplate::ImageFinder>>& ImageFinders() {
  static std::vector<std::pair<std::string, PrefabTemplate::ImageFinder>> finders;
  return finders;
}
}  // namespace

void PrefabTemplate::SetImageFinder(const std::string& key, ImageFinder finder) {
  const std::lock_guard lock(FinderMutex());
  SetByKey(ImageFinders(), key, std::move(finder));
}

std::vector<PrefabImageUse> PrefabTemplate::ImageUses() const {
  // Finders are copied under the lock and run without it, so a slow one doesn't block the other
  // threads, and one that registers a finder doesn't deadlock.
  std::vector<std::pair<std::string, ImageFinder>> finders;
  {
    const std::lock_guard lock(FinderMutex());
    finders = ImageFinders();
  }
  std::vector<PrefabImageUse> uses;
  for (const auto& [key, finder] : finders) {
    if (!finder) { continue; }
    // Each finder gets its own list, so when one throws halfway its partial results are dropped
    // with it.
    std::vector<PrefabImageUse> found;
    try {
      finder(*this, found);
    } catch (const std::exception&) {
      continue;  // a bad property is reported by Validate or Instantiate
    }
    uses.insert(uses.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return uses;
}

// Starts over on each call, which invalidates pointers handed out by Image. The loaded flag means
// loading was attempted, not that every image succeeded.
void PrefabTemplate::LoadImages(const ImageReader& read) {
  images_.clear();
  images_loaded_ = true;
  for (const PrefabImageUse& use : ImageUses()) {
    std::string path;
    PrefabImage image;
    try {
      path = ResourceRoots::NormalizeRelative(use.path);
    } catch (const std::exception& e) {
      // A refused path is recorded as written, together with its error, so Image can still find it
      // and report why there are no pixels.
      path = use.path;
      image.error = source_ + ": " + use.what + ": " + e.what();
    }
    // Compared after normalising, so "tex/a.png" and "./tex//a.png" are decoded once. If that
    // image fails, the error names only the first user.
    const bool seen =
        std::any_of(images_.begin(), images_.end(), [&](const auto& i) { return i.first == path; });
    if (seen) { continue; }
    if (image.error.empty()) {
      try {
        image.image = std::make_shared<const DecodedImage>(read(path));
      } catch (const std::exception& e) { image.error = source_ + ": " + use.what + ": " + e.what(); }
    }
    images_.emplace_back(std::move(path), std::move(image));
  }
}

// Normalises the same way as LoadImages so both arrive at the same key. A result that is not null
// may still hold an error and no pixels, so check its image. The pointer lasts until LoadImages
// runs again or the template goes away.
const PrefabImage* PrefabTemplate::Image(std::string_view path) const {
  std::string key(path);
  try {
    key = ResourceRoots::NormalizeRelative(path);
  } catch (const std::exception&) {
    // kept as written: a refused path was recorded under it
  }
  for (const auto& [p, image] : images_) {
    if (p == key) { return &image; }
  }
  return nullptr;
}

std::vector<std::string> PrefabTemplate::ImageErrors() const {
  std::vector<std::string> out;
  for (const auto& [p, image] : images_) {
    if (!image.error.empty()) { out.push_back(image.error); }
  }
  return out;
}

// Only the position is overridden, in world space; the rotation stays unset, so the template's
// local one is kept.
GameObject* PrefabTemplate::Instantiate(const glm::vec3& position, Transform* parent) const {
  InstantiateOptions options;
  options.parent = parent;
  options.position = position;
  return Instantiate(options);
}

GameObject* PrefabTemplate::Instantiate(Transform* parent) const {
  InstantiateOptions options;
  options.parent = parent;
  return Instantiate(options);
}

}  // namespace eng
