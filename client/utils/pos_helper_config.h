// The settings parsers of PosHelper: a "#"-separated position text or a float-array cell
// (camera positions) into a 3D vector. PosHelper offers them as its own static members by
// deriving from PosHelperConfig.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace game {

class PosHelperConfig {
 public:
  // Split at "#": two pieces a#b give (a, 0, b); three or more give the first three; one piece
  // or none gives (0, 0, 0). A used piece that is not a number throws std::invalid_argument.
  static glm::vec3 GetVector3ByConfig(std::string_view config_str);
  // Two values a, b give (a, 0, b); three or more the first three; fewer than two (0, 0, 0).
  static glm::vec3 GetVector3ByFloatArrConfig(const std::vector<float>& float_arr);
};

// The number in one piece of a "#"-separated settings text; throws std::invalid_argument naming
// the text and the piece when it is not a number (an empty piece included).
float ParseConfigPiece(std::string_view text, std::string_view piece);

}  // namespace game
