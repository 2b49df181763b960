// The one UTF-8 decoder, over one table of cases: what each byte sequence decodes to (bad bytes
// one U+FFFD each, never a read past the end), where the first bad byte is, and that well-formed
// text encodes back to the same bytes.
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char32_t R = eng::utf8::kReplacement;

struct Case {
  const char* name;
  std::string bytes;
  std::u32string decoded;
  std::size_t first_bad;  // npos: well-formed
};

const Case kCases[] = {
    {"empty", "", U"", std::string::npos},
    {"ascii", "Hi", U"Hi", std::string::npos},
    {"two, three and four bytes",
     "\xC3\xA9\xE7\x94\xB0\xF0\x9F\x99\x82",
     {0xE9, 0x7530, 0x1F642},
     std::string::npos},
    {"the largest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, std::string::npos},
    {"just below the surrogates", "\xED\x9F\xBF", {0xD7FF}, std::string::npos},
    {"cut off at the end", "a\xE7\x94", {U'a', R, R}, 1},
    {"a two-byte lead at the very end", "a\xC3", {U'a', R}, 1},
    {"stray continuation byte", "\x80z", {R, U'z'}, 0},
    {"not a lead byte", "\xFFq", {R, U'q'}, 0},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, 0},
    {"lead byte without its continuation", "\xC3(", {R, U'('}, 0},
    {"overlong slash (two bytes)", "\xC0\xAF", {R, R}, 0},
    {"overlong (three bytes)", "x\xE0\x80\xAF", {U'x', R, R, R}, 1},
    {"overlong (four bytes)", "\xF0\x82\x82\xAC", {R, R, R, R}, 0},
    {"surrogate", "\xED\xA0\x80", {R, R, R}, 0},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, 0},
};

TEST(Utf8, EveryCaseDecodesFindsItsFirstBadByteAndRoundTrips) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eng::utf8::Decode(c.bytes), c.decoded);
    EXPECT_EQ(eng::utf8::FindInvalid(c.bytes), c.first_bad);
    std::u32string stepped;
    for (std::size_t i = 0; i < c.bytes.size();) {
      const std::size_t before = i;
      stepped.push_back(eng::utf8::Next(c.bytes, i));
      ASSERT_GT(i, before);
      ASSERT_LE(i, c.bytes.size());
    }
    EXPECT_EQ(stepped, c.decoded);
    if (c.first_bad == std::string::npos) { EXPECT_EQ(eng::utf8::Encode(c.decoded), c.bytes); }
  }
}

TEST(Utf8, UnencodableValuesBecomeTheReplacement) {
  const std::u32string bad{0xD800, U'a', 0x110000};
  EXPECT_EQ(eng::utf8::Encode(bad),
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD");
}

}  // namespace
