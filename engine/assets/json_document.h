// Internal to engine/assets: the JSON document behind PropertyReader and the asset formats' use
// of the engine's JSON field reader. Include only from .cpp files (it pulls in the JSON library).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include "engine/assets/property_reader.h"
#include "engine/core/json_fields.h"

namespace eng::detail {

using Json = json::Json;

struct JsonDocument {
  Json root;
};

// Parses text; a syntax error becomes AssetError "<source>: malformed JSON: <where and why>".
std::shared_ptr<JsonDocument> ParseJsonDocument(std::string_view text, std::string_view source);

struct PropertyReaderAccess {
  static PropertyReader Make(std::shared_ptr<const JsonDocument> doc, const Json& object,
                             std::string prefix = {}) {
    return PropertyReader(std::move(doc), &object, std::move(prefix));
  }
};

// Throws AssetError(text); the field reader below reports through it.
[[noreturn]] void RaiseAssetError(const std::string& text);
// Typed reads of one value; the label names it in the error ("property 'speed'").
inline constexpr json::FieldReader kAssetFields{&RaiseAssetError};

// An array of three numbers, [x, y, z].
glm::vec3 AsVec3(const Json& v, const std::string& label);

}  // namespace eng::detail
