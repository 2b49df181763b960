// Internal to engine/assets: the JSON document behind PropertyReader and the typed value
// checks the format parsers share. Include only from .cpp files (it pulls in the JSON library).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/property_reader.h"

namespace eng::detail {

using Json = nlohmann::ordered_json;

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

// Typed reads of one value; label names it in the error ("property 'speed'").
float AsFloat(const Json& v, const std::string& label);
int AsInt(const Json& v, const std::string& label);
bool AsBool(const Json& v, const std::string& label);
std::string AsString(const Json& v, const std::string& label);
glm::vec3 AsVec3(const Json& v, const std::string& label);
// "string", "array of 2", "2.5": what was found, for error texts.
std::string Describe(const Json& v);

}  // namespace eng::detail
