// Typed, read-only access to one JSON object of properties (a prefab component's, or a section
// of a format), without exposing the JSON library. Every getter throws AssetError naming the
// property ("property 'muzzle.offset': expected an array of 3 numbers, got ..."); callers add
// the file and object.
// A reader shares ownership of its document, so it stays valid however long it is kept.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace eng {

namespace detail {
struct JsonDocument;
struct PropertyReaderAccess;
}  // namespace detail

class PropertyReader {
 public:
  // An empty object: every Has is false, every optional getter gives its fallback.
  PropertyReader();
  // Parses a JSON object; source names the text in errors. Throws AssetError.
  static PropertyReader Parse(std::string_view json_text, std::string_view source);

  bool Has(std::string_view name) const;
  std::vector<std::string> Keys() const;  // in file order

  // Required forms throw when the property is missing; the fallback forms only when it is
  // present with the wrong type. Numbers: float takes any number, int takes whole numbers.
  float GetFloat(std::string_view name) const;
  float GetFloat(std::string_view name, float fallback) const;
  int GetInt(std::string_view name) const;
  int GetInt(std::string_view name, int fallback) const;
  bool GetBool(std::string_view name) const;
  bool GetBool(std::string_view name, bool fallback) const;
  std::string GetString(std::string_view name) const;
  std::string GetString(std::string_view name, std::string_view fallback) const;
  // An array of three numbers, [x, y, z].
  glm::vec3 GetVec3(std::string_view name) const;
  glm::vec3 GetVec3(std::string_view name, const glm::vec3& fallback) const;
  // Absent arrays read as empty.
  std::vector<float> GetFloats(std::string_view name) const;
  std::vector<std::string> GetStrings(std::string_view name) const;
  // A nested object; its errors name the full property ("muzzle.offset").
  PropertyReader GetObject(std::string_view name) const;
  // An array of objects (absent reads as empty); errors name "name[i].key".
  std::vector<PropertyReader> GetObjects(std::string_view name) const;

 private:
  friend struct detail::PropertyReaderAccess;
  PropertyReader(std::shared_ptr<const detail::JsonDocument> doc, const void* node, std::string prefix);
  const void* Find(std::string_view name) const;
  const void* Require(std::string_view name) const;
  std::string Label(std::string_view name) const;

  std::shared_ptr<const detail::JsonDocument> doc_;
  const void* node_ = nullptr;  // a JSON object inside doc_; null for the empty reader
  std::string prefix_;          // "muzzle." inside nested objects
};

}  // namespace eng
