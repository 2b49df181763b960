// The one JSON field reader of the engine's formats (asset files, animation clips and
// controllers, UI package descriptions): parsing behind the nesting check, one description of
// what a value is, and typed reads whose errors all read "<label>: expected <what>, got <found>".
// Include only from .cpp files: it pulls in the JSON library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng::json {

using Json = nlohmann::ordered_json;

// What a value is, for error texts: null, true, number 2.5, string "fast", array of 2, object.
// Long strings are cut short.
std::string Describe(const Json& v);

// Every read takes the label that names the value in the error ("property 'speed'",
// "clip 'up2': 'loop'", "items[0] 'A'.size") and reports through the format's raise function,
// which throws that format's own error type with the text.
class FieldReader {
 public:
  using Raise = void (*)(const std::string& text);
  constexpr explicit FieldReader(Raise raise) : raise_(raise) {}

  // Text to a tree. Errors: "<source>: malformed JSON: <where and why>" and "<source>: JSON nested
  // deeper than ..."; an empty source leaves the prefix out.
  Json Parse(std::string_view text, std::string_view source) const;

  // "<label>: <why>".
  [[noreturn]] void Fail(const std::string& label, const std::string& why) const;
  // "<label>: expected <what>, got <Describe(v)>".
  [[noreturn]] void Expected(const std::string& label, std::string_view what, const Json& v) const;

  double Number(const Json& v, const std::string& label) const;  // any number (JSON has no inf/nan)
  float Float(const Json& v, const std::string& label) const;    // a number in the float range
  int Int(const Json& v, const std::string& label) const;  // a whole number (3.0 counts) in the int range
  bool Bool(const Json& v, const std::string& label) const;
  std::string String(const Json& v, const std::string& label) const;
  const Json& Array(const Json& v, const std::string& label) const;
  const Json& Object(const Json& v, const std::string& label) const;
  // An array of exactly count numbers, each in the float range, into out[0..count).
  void Floats(const Json& v, const std::string& label, float* out, std::size_t count) const;

 private:
  Raise raise_;
};

}  // namespace eng::json
