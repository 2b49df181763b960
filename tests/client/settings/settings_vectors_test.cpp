// The position, rotation and camera parsers of the settings cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/settings/app_settings_helper.h"
#include "client/utils/pos_helper_config.h"

namespace {

using game::AppSettingsHelper;
using game::PosHelperConfig;

// The expectations are non-fatal, so a wrong vector reports each differing component and the loop
// goes on to the next case. Float equality here allows a few units in the last place.
void ExpectVec(const glm::vec3& got, const glm::vec3& want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
}

TEST(SettingsVectors, PositionStringsThroughBothParsers) {
  struct Case {
    std::string text;
    glm::vec3 start_pos;  // AppSettingsHelper with y = -0.04
    glm::vec3 rotate;     // AppSettingsHelper rotation
    glm::vec3 by_config;  // PosHelper
  };
  const glm::vec3 zero(0.0f);
  // The number of '#' pieces decides the result. Two pieces are x and z, with y taken from the
  // caller or, in PosHelperConfig, set to 0: "13#10" gives (13, -0.04, 10) and (13, 0, 10). With
  // four pieces the AppSettingsHelper parsers fall back to zero, while PosHelperConfig uses the
  // first three.
  const std::vector<Case> cases = {
      {"1#2#3", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
      {"13#10", {13, -0.04f, 10}, zero, {13, 0, 10}},
      {"1#2#3#4", zero, zero, {1, 2, 3}},
      {"5", zero, zero, zero},
      {"", zero, zero, zero},
      {"-1.5#+2", {-1.5f, -0.04f, 2}, zero, {-1.5f, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectVec(AppSettingsHelper::GetStartPosByConfigSettingString(c.text, -0.04f), c.start_pos);
    ExpectVec(AppSettingsHelper::GetStartRotateByConfigSettingString(c.text), c.rotate);
    ExpectVec(PosHelperConfig::GetVector3ByConfig(c.text), c.by_config);
  }
}

TEST(SettingsVectors, FloatArrayCameraPositions) {
  // The array form follows the same count rules as the PosHelperConfig string form: two values are
  // x and z, extra values are ignored, and fewer than two give zero.
  ExpectVec(PosHelperConfig::GetVector3ByFloatArrConfig({16.5f, 3, 10}), {16.5f, 3, 10});
  ExpectVec(PosHelperConfig::GetVector3ByFloatArrConfig({16.5f, 10}), {16.5f, 0, 10});
  ExpectVec(PosHelperConfig::GetVector3ByFloatArrConfig({1, 2, 3, 4}), {1, 2, 3});
  ExpectVec(PosHelperConfig::GetVector3ByFloatArrConfig({7}), glm::vec3(0.0f));
  ExpectVec(PosHelperConfig::GetVector3ByFloatArrConfig({}), glm::vec3(0.0f));
}

TEST(SettingsVectors, ANonNumberPieceIsAnErrorNamingTheText) {
  // "4#" fails because its empty second piece still counts as a piece, whereas the lone "5" above
  // yields zero without an error.
  for (const std::string text : {"1#x#3", "4#", "a#b"}) {
    SCOPED_TRACE(text);
    EXPECT_THAT([&] { AppSettingsHelper::GetStartPosByConfigSettingString(text, 0); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::HasSubstr("\"" + text + "\"")));
    EXPECT_THROW(PosHelperConfig::GetVector3ByConfig(text), std::invalid_argument);
  }
  // Pieces past the ones used are not read.
  ExpectVec(PosHelperConfig::GetVector3ByConfig("1#2#3#junk"), {1, 2, 3});
}

}  // namespace
