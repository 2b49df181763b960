// Property reader: typed getters, fallbacks, nested objects, and errors that name the property.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"

namespace eng::test {
namespace {

// Parses one shared JSON text into a PropertyReader and reads it back through the typed getters.
// The first test covers successful reads, fallbacks and a default-constructed reader; the second
// runs a table of reads that must throw AssetError and matches part of each message. A reader
// taken from a nested object or list carries its path along, so a failure deep inside still
// reports the full name, such as 'muzzle.tip.flash'. The tests look properties up by key, so
// renaming or reordering entries here changes what they expect.
const char* kProps = R"({
  "speed": 2.5, "hp": 40, "whole": 3.0, "armed": true, "label": "grunt",
  "offset": [0, 1.5, -2], "weights": [1, 2.5], "names": ["a", "b"],
  "muzzle": {"distance": 0.75, "tip": {"flash": "big"}},
  "points": [{"x": 1}, {"x": 2}],
  "big": 3000000000, "frac": 2.5, "short": [1, 2], "mixed": [1, "two"], "word": "fast"
})";

TEST(PropertyReaderTest, ReadsEveryTypeAndFallsBackOnlyWhenAbsent) {
  const PropertyReader p = PropertyReader::Parse(kProps, "props.json");
  EXPECT_FLOAT_EQ(p.GetFloat("speed"), 2.5F);
  EXPECT_FLOAT_EQ(p.GetFloat("hp"), 40.0F) << "a float takes whole numbers too";
  EXPECT_EQ(p.GetInt("hp"), 40);
  EXPECT_EQ(p.GetInt("whole"), 3) << "3.0 is a whole number";
  EXPECT_TRUE(p.GetBool("armed"));
  EXPECT_EQ(p.GetString("label"), "grunt");
  EXPECT_EQ(p.GetVec3("offset"), glm::vec3(0.0F, 1.5F, -2.0F));
  EXPECT_EQ(p.GetFloats("weights"), (std::vector<float>{1.0F, 2.5F}));
  EXPECT_EQ(p.GetStrings("names"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FLOAT_EQ(p.GetObject("muzzle").GetFloat("distance"), 0.75F);
  EXPECT_EQ(p.GetObject("muzzle").GetObject("tip").GetString("flash"), "big");
  // An ASSERT, since the next line indexes element 1 and must not run on a shorter list.
  ASSERT_EQ(p.GetObjects("points").size(), 2U);
  EXPECT_FLOAT_EQ(p.GetObjects("points")[1].GetFloat("x"), 2.0F);
  EXPECT_EQ(p.Keys().front(), "speed") << "keys keep file order";
  EXPECT_EQ(p.Keys().back(), "word");

  EXPECT_FLOAT_EQ(p.GetFloat("absent", 7.0F), 7.0F);
  EXPECT_EQ(p.GetInt("absent", 3), 3);
  EXPECT_FALSE(p.GetBool("absent", false));
  EXPECT_EQ(p.GetString("absent", "x"), "x");
  EXPECT_EQ(p.GetVec3("absent", glm::vec3(1.0F)), glm::vec3(1.0F));
  EXPECT_TRUE(p.GetFloats("absent").empty());
  EXPECT_FALSE(p.Has("absent"));
  // A fallback covers absence alone: "word" is present as a string, so the 1.0F is not returned.
  EXPECT_THROW(p.GetFloat("word", 1.0F), AssetError) << "present with the wrong type is an error";

  // A default-constructed reader behaves like an empty object: lookups find nothing and fallbacks
  // apply, with no JSON parsed.
  const PropertyReader empty;
  EXPECT_FALSE(empty.Has("speed"));
  EXPECT_FLOAT_EQ(empty.GetFloat("speed", 1.0F), 1.0F);
  EXPECT_TRUE(empty.Keys().empty());
}

TEST(PropertyReaderTest, ErrorsNameThePropertyAndWhatWasFound) {
  const PropertyReader p = PropertyReader::Parse(kProps, "props.json");
  struct Case {
    const char* name;
    // Holds the read as a callable, so nothing throws while the table is built, only later inside
    // the matcher.
    std::function<void()> read;
    const char* text;
  };
  // No getter here passes a fallback, so absence itself is an error in the first case. The
  // overflow case uses 3000000000, above the 2147483647 that a signed 32-bit int can hold. The
  // last two cases parse their own text, because their errors come from Parse and start with the
  // source name instead of a property.
  const Case cases[] = {
      {"missing", [&] { p.GetFloat("absent"); }, "property 'absent' is missing"},
      {"float from string", [&] { p.GetFloat("word"); }, "property 'word': expected a number, got string"},
      {"int from fraction", [&] { p.GetInt("frac"); },
       "property 'frac': expected a whole number, got number 2.5"},
      {"int overflow", [&] { p.GetInt("big"); }, "property 'big': 3000000000 is out of range"},
      {"bool from number", [&] { p.GetBool("hp"); }, "property 'hp': expected true or false, got number 40"},
      {"string from array", [&] { p.GetString("names"); },
       "property 'names': expected a string, got array of 2"},
      {"short vec3", [&] { p.GetVec3("short"); },
       "property 'short': expected an array of 3 numbers, got array of 2"},
      {"array element", [&] { p.GetFloats("mixed"); }, "property 'mixed[1]': expected a number, got string"},
      {"array from object", [&] { p.GetStrings("muzzle"); },
       "property 'muzzle': expected an array, got object"},
      {"nested", [&] { p.GetObject("muzzle").GetObject("tip").GetInt("flash"); },
       "property 'muzzle.tip.flash': expected a whole number"},
      {"object list", [&] { p.GetObjects("points")[0].GetString("x"); },
       "property 'points[0].x': expected a string"},
      {"object from number", [&] { p.GetObject("speed"); }, "property 'speed': expected an object"},
      {"not an object", [] { PropertyReader::Parse("[1]", "list.json"); },
       "list.json: expected a JSON object"},
      {"malformed", [] { PropertyReader::Parse("{\"a\": }", "bad.json"); },
       "bad.json: malformed JSON: parse error at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fails if nothing is thrown or the exception is of another type. The substring match lets a
    // case give just the start of a message, as 'muzzle.tip.flash' does by leaving out what was
    // found.
    EXPECT_THAT([&] { c.read(); }, ::testing::ThrowsMessage<AssetError>(::testing::HasSubstr(c.text)));
  }
}

}  // namespace
}  // namespace eng::test
