// Turns the position and rotation cells of the settings tables ("x#y#z", or "x#z" with a height
// the caller gives) into 3D vectors.
#pragma once

#include <string_view>

#include <glm/vec3.hpp>

namespace game {

class AppSettingsHelper {
 public:
  // Three pieces a#b#c give (a, b, c); two pieces a#b give (a, y, b); any other count (0, 0, 0).
  // A used piece that is not a number throws std::invalid_argument naming the text.
  static glm::vec3 GetStartPosByConfigSettingString(std::string_view text, float y);
  // Three pieces give (a, b, c); any other count (0, 0, 0).
  static glm::vec3 GetStartRotateByConfigSettingString(std::string_view text);
};

}  // namespace game
