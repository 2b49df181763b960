// Property reader over nlohmann's ordered JSON, and the typed value checks shared by the
// asset formats.
#include "engine/assets/property_reader.h"

#include <cmath>
#include <limits>

#include "engine/assets/asset_error.h"
#include "engine/assets/json_document.h"
#include "engine/core/json_nesting.h"

namespace eng {

namespace detail {

std::shared_ptr<JsonDocument> ParseJsonDocument(std::string_view text, std::string_view source) {
  // Checked on the text: the document's copy and every format check recurse over the tree.
  if (auto deep = JsonNestingProblem(text)) throw AssetError(std::string(source) + ": " + *deep);
  auto doc = std::make_shared<JsonDocument>();
  try {
    doc->root = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag; keep "parse error at line ..".
    std::string why = e.what();
    if (const size_t tag_end = why.find("] ");
        why.starts_with("[json.exception") && tag_end != std::string::npos) {
      why.erase(0, tag_end + 2);
    }
    throw AssetError(std::string(source) + ": malformed JSON: " + why);
  }
  return doc;
}

std::string Describe(const Json& v) {
  if (v.is_array()) return "array of " + std::to_string(v.size());
  if (v.is_number()) return "number " + v.dump();
  return v.type_name();
}

float AsFloat(const Json& v, const std::string& label) {
  if (!v.is_number()) throw AssetError(label + ": expected float, got " + Describe(v));
  const double d = v.get<double>();
  if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    throw AssetError(label + ": " + v.dump() + " is out of the float range");
  }
  return static_cast<float>(d);
}

int AsInt(const Json& v, const std::string& label) {
  if (!v.is_number()) throw AssetError(label + ": expected int, got " + Describe(v));
  constexpr auto kMin = static_cast<double>(std::numeric_limits<int>::min());
  constexpr auto kMax = static_cast<double>(std::numeric_limits<int>::max());
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
      throw AssetError(label + ": " + v.dump() + " is out of the int range");
    }
    return static_cast<int>(v.get<uint64_t>());
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
      throw AssetError(label + ": " + v.dump() + " is out of the int range");
    }
    return static_cast<int>(i);
  }
  const double d = v.get<double>();
  if (std::floor(d) != d) throw AssetError(label + ": expected int, got " + v.dump());
  if (d < kMin || d > kMax) throw AssetError(label + ": " + v.dump() + " is out of the int range");
  return static_cast<int>(d);
}

bool AsBool(const Json& v, const std::string& label) {
  if (!v.is_boolean()) throw AssetError(label + ": expected bool, got " + Describe(v));
  return v.get<bool>();
}

std::string AsString(const Json& v, const std::string& label) {
  if (!v.is_string()) throw AssetError(label + ": expected string, got " + Describe(v));
  return v.get<std::string>();
}

glm::vec3 AsVec3(const Json& v, const std::string& label) {
  if (!v.is_array() || v.size() != 3) {
    throw AssetError(label + ": expected vec3 (an array of 3 numbers), got " + Describe(v));
  }
  glm::vec3 out;
  for (int i = 0; i < 3; ++i)
    out[i] = AsFloat(v[static_cast<size_t>(i)], label + "[" + std::to_string(i) + "]");
  return out;
}

}  // namespace detail

using detail::Json;

namespace {
const Json& Node(const void* node) { return *static_cast<const Json*>(node); }
}  // namespace

PropertyReader::PropertyReader() = default;

PropertyReader::PropertyReader(std::shared_ptr<const detail::JsonDocument> doc, const void* node,
                               std::string prefix)
    : doc_(std::move(doc)), node_(node), prefix_(std::move(prefix)) {}

PropertyReader PropertyReader::Parse(std::string_view json_text, std::string_view source) {
  std::shared_ptr<const detail::JsonDocument> doc = detail::ParseJsonDocument(json_text, source);
  if (!doc->root.is_object()) {
    throw AssetError(std::string(source) + ": expected a JSON object, got " + detail::Describe(doc->root));
  }
  const Json& root = doc->root;
  return PropertyReader(std::move(doc), &root, {});
}

std::string PropertyReader::Label(std::string_view name) const {
  return "property '" + prefix_ + std::string(name) + "'";
}

const void* PropertyReader::Find(std::string_view name) const {
  if (node_ == nullptr) return nullptr;
  const Json& obj = Node(node_);
  const auto it = obj.find(name);
  return it == obj.end() ? nullptr : &*it;
}

const void* PropertyReader::Require(std::string_view name) const {
  const void* v = Find(name);
  if (v == nullptr) throw AssetError(Label(name) + " is missing");
  return v;
}

bool PropertyReader::Has(std::string_view name) const { return Find(name) != nullptr; }

std::vector<std::string> PropertyReader::Keys() const {
  std::vector<std::string> keys;
  if (node_ == nullptr) return keys;
  for (const auto& item : Node(node_).items()) keys.push_back(item.key());
  return keys;
}

float PropertyReader::GetFloat(std::string_view name) const {
  return detail::AsFloat(Node(Require(name)), Label(name));
}
float PropertyReader::GetFloat(std::string_view name, float fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : detail::AsFloat(Node(v), Label(name));
}
int PropertyReader::GetInt(std::string_view name) const {
  return detail::AsInt(Node(Require(name)), Label(name));
}
int PropertyReader::GetInt(std::string_view name, int fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : detail::AsInt(Node(v), Label(name));
}
bool PropertyReader::GetBool(std::string_view name) const {
  return detail::AsBool(Node(Require(name)), Label(name));
}
bool PropertyReader::GetBool(std::string_view name, bool fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : detail::AsBool(Node(v), Label(name));
}
std::string PropertyReader::GetString(std::string_view name) const {
  return detail::AsString(Node(Require(name)), Label(name));
}
std::string PropertyReader::GetString(std::string_view name, std::string_view fallback) const {
  const void* v = Find(name);
  return v == nullptr ? std::string(fallback) : detail::AsString(Node(v), Label(name));
}
glm::vec3 PropertyReader::GetVec3(std::string_view name) const {
  return detail::AsVec3(Node(Require(name)), Label(name));
}
glm::vec3 PropertyReader::GetVec3(std::string_view name, const glm::vec3& fallback) const {
  const void* v = Find(name);
  return v == nullptr ? fallback : detail::AsVec3(Node(v), Label(name));
}

namespace {
// Checks that v is an array and returns it; label names it.
const Json& AsArray(const Json& v, const std::string& label) {
  if (!v.is_array()) throw AssetError(label + ": expected array, got " + detail::Describe(v));
  return v;
}
std::string Element(std::string_view prefix, std::string_view name, size_t i) {
  return "property '" + std::string(prefix) + std::string(name) + "[" + std::to_string(i) + "]'";
}
}  // namespace

std::vector<float> PropertyReader::GetFloats(std::string_view name) const {
  std::vector<float> out;
  const void* v = Find(name);
  if (v == nullptr) return out;
  const Json& arr = AsArray(Node(v), Label(name));
  out.reserve(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) out.push_back(detail::AsFloat(arr[i], Element(prefix_, name, i)));
  return out;
}

std::vector<std::string> PropertyReader::GetStrings(std::string_view name) const {
  std::vector<std::string> out;
  const void* v = Find(name);
  if (v == nullptr) return out;
  const Json& arr = AsArray(Node(v), Label(name));
  out.reserve(arr.size());
  for (size_t i = 0; i < arr.size(); ++i) out.push_back(detail::AsString(arr[i], Element(prefix_, name, i)));
  return out;
}

PropertyReader PropertyReader::GetObject(std::string_view name) const {
  const Json& v = Node(Require(name));
  if (!v.is_object()) throw AssetError(Label(name) + ": expected object, got " + detail::Describe(v));
  return PropertyReader(doc_, &v, prefix_ + std::string(name) + ".");
}

std::vector<PropertyReader> PropertyReader::GetObjects(std::string_view name) const {
  std::vector<PropertyReader> out;
  const void* v = Find(name);
  if (v == nullptr) return out;
  const Json& arr = AsArray(Node(v), Label(name));
  for (size_t i = 0; i < arr.size(); ++i) {
    const std::string element = prefix_ + std::string(name) + "[" + std::to_string(i) + "]";
    if (!arr[i].is_object()) {
      throw AssetError("property '" + element + "': expected object, got " + detail::Describe(arr[i]));
    }
    out.push_back(PropertyReader(doc_, &arr[i], element + "."));
  }
  return out;
}

}  // namespace eng
