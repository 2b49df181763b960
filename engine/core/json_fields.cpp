// The shared JSON field reader: the parse with the nesting check, the value description, and the
// typed checks with their error texts.
#include "engine/core/json_fields.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/core/json_nesting.h"

namespace eng::json {

namespace {

// Quoted strings in errors are cut after this many characters of their escaped form.
constexpr std::size_t kDescribedStringLength = 40;

std::string Prefixed(std::string_view source, const std::string& why) {
  return source.empty() ? why : std::string(source) + ": " + why;
}

}  // namespace

std::string Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
      // ASCII-escaped, so cutting it never splits a UTF-8 sequence.
      std::string text = Json(v.get<std::string>()).dump(-1, ' ', true);
      if (text.size() > kDescribedStringLength + 2) {
        text = text.substr(0, kDescribedStringLength + 1) + "...\"";
      }
      return "string " + text;
    }
    case Json::value_t::array:
      return "array of " + std::to_string(v.size());
    case Json::value_t::object:
      return "object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number " + v.dump();
    default:
      return "binary data";
  }
}

Json FieldReader::Parse(std::string_view text, std::string_view source) const {
  // Checked on the text: copies of the tree and every format check recurse over it.
  if (auto deep = JsonNestingProblem(text)) { raise_(Prefixed(source, *deep)); }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    // The library's text reads "[json.exception.parse_error.101] parse error at line 1, ...";
    // a number too large for a double ("1e999") comes as another kind of its exceptions.
    std::string why = e.what();
    if (const std::size_t tag_end = why.find("] ");
        why.starts_with("[json.exception") && tag_end != std::string::npos) {
      why.erase(0, tag_end + 2);
    }
    raise_(Prefixed(source, "malformed JSON: " + why));
  }
  std::abort();  // raise_ throws
}

void FieldReader::Fail(const std::string& label, const std::string& why) const {
  raise_(label + ": " + why);
  std::abort();  // raise_ throws
}

void FieldReader::Expected(const std::string& label, std::string_view what, const Json& v) const {
  Fail(label, "expected " + std::string(what) + ", got " + Describe(v));
}

double FieldReader::Number(const Json& v, const std::string& label) const {
  if (!v.is_number()) { Expected(label, "a number", v); }
  const double d = v.get<double>();
  if (!std::isfinite(d)) { Fail(label, v.dump() + " is out of range"); }
  return d;
}

float FieldReader::Float(const Json& v, const std::string& label) const {
  const double d = Number(v, label);
  if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    Fail(label, v.dump() + " is out of range");
  }
  return static_cast<float>(d);
}

int FieldReader::Int(const Json& v, const std::string& label) const {
  if (!v.is_number()) { Expected(label, "a whole number", v); }
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)) {
      Fail(label, v.dump() + " is out of range");
    }
    return static_cast<int>(v.get<std::uint64_t>());
  }
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    if (i < kMin || i > kMax) { Fail(label, v.dump() + " is out of range"); }
    return static_cast<int>(i);
  }
  const double d = v.get<double>();
  if (std::floor(d) != d) { Expected(label, "a whole number", v); }
  if (d < static_cast<double>(kMin) || d > static_cast<double>(kMax)) {
    Fail(label, v.dump() + " is out of range");
  }
  return static_cast<int>(d);
}

bool FieldReader::Bool(const Json& v, const std::string& label) const {
  if (!v.is_boolean()) { Expected(label, "true or false", v); }
  return v.get<bool>();
}

std::string FieldReader::String(const Json& v, const std::string& label) const {
  if (!v.is_string()) { Expected(label, "a string", v); }
  return v.get<std::string>();
}

const Json& FieldReader::Array(const Json& v, const std::string& label) const {
  if (!v.is_array()) { Expected(label, "an array", v); }
  return v;
}

const Json& FieldReader::Object(const Json& v, const std::string& label) const {
  if (!v.is_object()) { Expected(label, "an object", v); }
  return v;
}

void FieldReader::Floats(const Json& v, const std::string& label, float* out, std::size_t count) const {
  if (!v.is_array() || v.size() != count) {
    Expected(label, "an array of " + std::to_string(count) + " numbers", v);
  }
  for (std::size_t i = 0; i < count; ++i) { out[i] = Float(v[i], label + "[" + std::to_string(i) + "]"); }
}

}  // namespace eng::json
