// Property reader over the engine's JSON field reader; the asset formats' document parse.
#include "engine/assets/property_reader.h"

#include "engine/assets/asset_error.h"
#include "engine/assets/json_document.h"

namespace eng {

namespace detail {

void RaiseAssetError(const std::string& text) { throw AssetError(text); }

// Callers hold the result as pointer to const: once parsed, the document is shared by many readers
// that keep raw pointers into it, so it must not change.
std::shared_ptr<JsonDocument> ParseJsonDocument(std::string_view text, std::string_view source) {
  auto doc = std::make_shared<JsonDocument>();
  doc->root = kAssetFields.Parse(text, source);
  return doc;
}

// Writes three floats starting at x, relying on glm::vec3 keeping x, y and z next to each other.
glm::vec3 AsVec3(const Json& v, const std::string& label) {
  glm::vec3 out;
  kAssetFields.Floats(v, label, &out[0], 3);
  return out;
}

}  // namespace detail

using detail::Json;
using detail::kAssetFields;

namespace {
// Gives the untyped pointer its JSON type back; the header uses void so that it need not name the
// JSON library. The pointer must not be null, so callers go through Require or test the result of
// Find first.
const Json& Node(const void* node) { return *static_cast<const Json*>(node); }
}  // namespace

PropertyReader::PropertyReader() = default;

// node must point to a JSON object inside doc. The prefix is either empty or ends in a dot, since
// Label puts the property name straight after it.
PropertyReader::PropertyReader(std::shared_ptr<const detail::JsonDocument> doc, const void* node,
                               std::string prefix)
    : doc_(std::move(doc)), node_(node), prefix_(std::move(prefix)) {}

PropertyReader PropertyReader::Parse(std::string_view json_text, std::string_view source) {
  std::shared_ptr<const detail::JsonDocument> doc = detail::ParseJsonDocument(json_text, source);
  if (!doc->root.is_object()) { kAssetFields.Expected(std::string(source), "a JSON object", doc->root); }
  // Taken before doc is moved away in the call below. Moving the shared pointer doesn't move the
  // document, so the address stays good.
  const Json& root = doc->root;
  return PropertyReader(std::move(doc), &root, {});
}

// With prefix "muzzle." and name "offset" this gives "property 'muzzle.offset'".
std::string PropertyReader::Label(std::string_view name) const {
  return "property '" + prefix_ + std::string(name) + "'";
}

// Null means an empty reader or an absent key. A key whose value is JSON null is present, so it
// reaches the typed read instead of the fallback. The result points into the document and is valid
// while doc_ is held.
const void* PropertyReader::Find(std::string_view name) const {
  if (node_ == nullptr) { return nullptr; }
  const Json& obj = Node(node_);
  const auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

// Never returns null, which is what lets the required getters dereference the result at once.
const void* PropertyReader::Require(std::string_view name) const {
  const void* v = Find(name);
  if (v == nullptr) { throw AssetError(Label(name) + " is missing"); }
  return v;
}

bool PropertyReader::Has(std::string_view name) const { return Find(name) != nullptr; }

// Gives the bare names, without the prefix, so they can be passed straight back to the getters.
std::vector<std::string> PropertyReader::Keys() const {
  std::vector<std::string> keys;
  if (node_ == nullptr) { return keys; }
  for (const auto& item : Node(node_).items()) { keys.push_back(item.key()); }
  return keys;
}

float PropertyReader::GetFloat(std::string_view name) const {
  return kAssetFields.Float(Node(Require(name)), Label(name));
}
// The pattern of all the fallback getters: the fallback covers absence only, and a value that is
// present is still checked and may throw.
float PropertyReader::GetFloat(std::string_view name, float fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : kAssetFields.Float(Node(v), Label(name));
}
int PropertyReader::GetInt(std::string_view name) const {
  return kAssetFields.Int(Node(Require(name)), Label(name));
}
int PropertyReader::GetInt(std::string_view name, int fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : kAssetFields.Int(Node(v), Label(name));
}
bool PropertyReader::GetBool(std::string_view name) const {
  return kAssetFields.Bool(Node(Require(name)), Label(name));
}
bool PropertyReader::GetBool(std::string_view name, bool fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : kAssetFields.Bool(Node(v), Label(name));
}
std::string PropertyReader::GetString(std::string_view name) const {
  return kAssetFields.String(Node(Require(name)), Label(name));
}
std::string PropertyReader::GetString(std::string_view name, std::string_view fallback) const {
  const void* v = Find(name);
  return v == nullptr ? std::string(fallback) : kAssetFields.String(Node(v), Label(name));
}
glm::vec3 PropertyReader::GetVec3(std::string_view name) const {
  return detail::AsVec3(Node(Require(name)), Label(name));
}
glm::vec3 PropertyReader::GetVec3(std::string_view name, const glm::vec3& fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : detail::AsVec3(Node(v), Label(name));
}

namespace {
// Names a single array element: prefix "lights[0].", name "color" and index 2 give "property
// 'lights[0].color[2]'".
std::string Element(std::string_view prefix, std::string_view name, size_t i) {
  return "property '" + std::string(prefix) + std::string(name) + "[" + std::to_string(i) + "]'";
}
}  // namespace

// Absent and empty arrays give the same result; use Has to tell them apart. One bad element
// throws, so no partial list is returned.
std::vector<float> PropertyReader::GetFloats(std::string_view name) const {
  std::vector<float> out;
  const void* v = Find(name);
  if (v == nullptr) { return out; }
  const Json& arr = kAssetFields.Array(Node(v), Label(name));
  out.reserve(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) {
    out.push_back(kAssetFields.Float(arr[i], Element(prefix_, name, i)));
  }
  return out;
}

std::vector<std::string> PropertyReader::GetStrings(std::string_view name) const {
  std::vector<std::string> out;
  const void* v = Find(name);
  if (v == nullptr) { return out; }
  const Json& arr = kAssetFields.Array(Node(v), Label(name));
  out.reserve(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) {
    out.push_back(kAssetFields.String(arr[i], Element(prefix_, name, i)));
  }
  return out;
}

// Throws when the object is missing, unlike GetObjects. The new reader shares the document, so it
// may outlive this one, and its prefix grows by one step: "a." and "b" become "a.b.".
PropertyReader PropertyReader::GetObject(std::string_view name) const {
  const Json& v = kAssetFields.Object(Node(Require(name)), Label(name));
  return PropertyReader(doc_, &v, prefix_ + std::string(name) + ".");
}

std::vector<PropertyReader> PropertyReader::GetObjects(std::string_view name) const {
  std::vector<PropertyReader> out;
  const void* v = Find(name);
  if (v == nullptr) { return out; }
  const Json& arr = kAssetFields.Array(Node(v), Label(name));
  for (size_t i = 0; i < arr.size(); ++i) {
    // For name "muzzles" and index 1 this is "muzzles[1]"; with the dot added it becomes the
    // element's prefix, so a bad key in it reads "property 'muzzles[1].offset'".
    const std::string element = prefix_ + std::string(name) + "[" + std::to_string(i) + "]";
    // Called for its check alone: a PropertyReader must never point at anything but an object.
    kAssetFields.Object(arr[i], "property '" + element + "'");
    out.push_back(PropertyReader(doc_, &arr[i], element + "."));
  }
  return out;
}

}  // namespace eng
