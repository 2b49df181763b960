// The shared JSON field reader: what the parse refuses, how a found value is described, and
// the typed reads' error texts, all thrown as the caller's own error type.
#include "engine/core/json_fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using eng::json::Json;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Checks the JSON field reader through an error type of the test's own. The reader is given a
// function that throws, so its failures surface as FormatError, and matching on that type shows
// that the JSON library's own exceptions do not leak out. Each test walks a table of inputs and
// expected texts, so a new case is a new row.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Passes the text on unchanged, so the matchers see the reader's own wording.
void RaiseFormatError(const std::string& text) { throw FormatError(text); }
constexpr eng::json::FieldReader kFields{&RaiseFormatError};

TEST(JsonFields, DescribesWhatWasFound) {
  const struct {
    const char* json;
    const char* described;
  } cases[] = {
      {"null", "null"},
      {"true", "true"},
      {"2.5", "number 2.5"},
      {"-3", "number -3"},
      {R"("fast")", R"(string "fast")"},
      {R"("a\"b\u00e9")", R"(string "a\"b\u00e9")"},
      {"[1, 2]", "array of 2"},
      {R"({"a": 1})", "object"},
      {R"("0123456789012345678901234567890123456789+cut")",
       R"(string "0123456789012345678901234567890123456789...")"},
  };
  for (const auto& c : cases) { EXPECT_EQ(eng::json::Describe(Json::parse(c.json)), c.described) << c.json; }
}

TEST(JsonFields, ParseRefusesBadTextNamingTheSource) {
  EXPECT_EQ(kFields.Parse(R"({"a": [1]})", "x.json")["a"][0], 1);
  // Columns count from 1: in the first row the stray brace is the seventh character. In the
  // nesting row, the 65th of 70 brackets is the first beyond the 64 levels allowed, hence column
  // 65.
  const struct {
    std::string text;
    const char* source;
    std::string error;
  } cases[] = {
      {R"({"a": })", "x.json", "x.json: malformed JSON: parse error at line 1, column 7"},
      {"", "x.json", "x.json: malformed JSON: "},
      // Too large for a double: the library reports it as another kind of its exceptions.
      {"[1e999]", "x.json", "x.json: malformed JSON: number overflow"},
      {std::string(70, '['), "x.json", "x.json: JSON nested deeper than 64 levels at line 1, column 65"},
      {"{", "", "malformed JSON: "},
  };
  for (const auto& c : cases) {
    // Keeps the trace short for the row of 70 brackets; an empty text is fine too, as substr
    // accepts position 0 there.
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_THAT([&] { kFields.Parse(c.text, c.source); }, ThrowsMessage<FormatError>(HasSubstr(c.error)));
    // With no source name the text must begin without a prefix. The substring match above would
    // also accept a leading colon, so the start is checked separately.
    if (c.source[0] == '\0') {
      EXPECT_THAT([&] { kFields.Parse(c.text, c.source); },
                  ThrowsMessage<FormatError>(::testing::StartsWith("malformed JSON")));
    }
  }
}

TEST(JsonFields, TypedReadsCheckTypeAndRange) {
  EXPECT_EQ(kFields.Int(Json::parse("3.0"), "n"), 3) << "a whole number written with a point";
  // The lowest 32-bit value is still accepted; the table below refuses the one just under it.
  EXPECT_EQ(kFields.Int(Json::parse("-2147483648"), "n"), -2147483648);
  EXPECT_FLOAT_EQ(kFields.Float(Json::parse("-1.5"), "n"), -1.5F);
  EXPECT_EQ(kFields.String(Json::parse(R"("s")"), "n"), "s");
  EXPECT_TRUE(kFields.Bool(Json::parse("true"), "n"));
  float xyz[3] = {};
  kFields.Floats(Json::parse("[1, 2, 3]"), "n", xyz, 3);
  EXPECT_FLOAT_EQ(xyz[2], 3.0F);

  // Rows match on a part of the message. 1e300 fits a double but not a float, so only the narrower
  // read refuses it. 3e9 is parsed as a floating-point number and is therefore reported as
  // 3000000000.0, while 3000000000 is printed as an integer.
  const struct {
    const char* name;
    const char* json;
    std::function<void(const Json&)> read;
    const char* error;
  } cases[] = {
      {"number", R"("x")", [](const Json& v) { kFields.Number(v, "'speed'"); },
       R"('speed': expected a number, got string "x")"},
      {"float range", "1e300", [](const Json& v) { kFields.Float(v, "'speed'"); },
       "'speed': 1e+300 is out of range"},
      {"fraction", "2.5", [](const Json& v) { kFields.Int(v, "'hp'"); },
       "'hp': expected a whole number, got number 2.5"},
      {"int range", "3000000000", [](const Json& v) { kFields.Int(v, "'hp'"); },
       "'hp': 3000000000 is out of range"},
      {"int range below", "-2147483649", [](const Json& v) { kFields.Int(v, "'hp'"); }, "is out of range"},
      {"float int range", "3e9", [](const Json& v) { kFields.Int(v, "'hp'"); },
       "'hp': 3000000000.0 is out of range"},
      {"bool", "1", [](const Json& v) { kFields.Bool(v, "'on'"); },
       "'on': expected true or false, got number 1"},
      {"string", "[]", [](const Json& v) { kFields.String(v, "'id'"); },
       "'id': expected a string, got array of 0"},
      {"array", "{}", [](const Json& v) { kFields.Array(v, "'list'"); },
       "'list': expected an array, got object"},
      {"object", "null", [](const Json& v) { kFields.Object(v, "'o'"); },
       "'o': expected an object, got null"},
      {"count", "[1, 2]",
       [](const Json& v) {
         // Has room for all three numbers asked for, as Floats writes into the caller's array.
         float o[3];
         kFields.Floats(v, "'xyz'", o, 3);
       },
       "'xyz': expected an array of 3 numbers, got array of 2"},
      {"element", "[1, true, 3]",
       [](const Json& v) {
         // Here the count is right and the second element is wrong; the error adds its index,
         // counted from 0, to the field name.
         float o[3];
         kFields.Floats(v, "'xyz'", o, 3);
       },
       "'xyz'[1]: expected a number, got true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed outside the checked lambda, so a mistyped row fails as a library error and is not
    // taken for a refusal by the reader.
    const Json v = Json::parse(c.json);
    EXPECT_THAT([&] { c.read(v); }, ThrowsMessage<FormatError>(HasSubstr(c.error)));
  }
}

}  // namespace
