// The settings parsers of PosHelper.
#include "client/utils/pos_helper_config.h"

#include <stdexcept>

#include "engine/app/table_reader.h"

namespace game {

float ParseConfigPiece(std::string_view text, std::string_view piece) {
  float v = 0;
  if (!eng::ParseTableFloat(piece, v)) {
    // The message quotes the whole text as well as the failing piece, so the bad settings entry
    // can be found.
    throw std::invalid_argument("settings position \"" + std::string(text) + "\": \"" + std::string(piece) +
                                "\" is not a number");
  }
  return v;
}

glm::vec3 PosHelperConfig::GetVector3ByConfig(std::string_view config_str) {
  const auto pieces = eng::SplitTableText(config_str, '#');
  // Two pieces are ground coordinates, with the second going to z and not y: "3#7" gives (3, 0,
  // 7).
  if (pieces.size() == 2) {
    return {ParseConfigPiece(config_str, pieces[0]), 0.0f, ParseConfigPiece(config_str, pieces[1])};
  }
  // Pieces after the third are not parsed, so "1#2#3#x" gives (1, 2, 3) and does not throw.
  if (pieces.size() >= 3) {
    return {ParseConfigPiece(config_str, pieces[0]), ParseConfigPiece(config_str, pieces[1]),
            ParseConfigPiece(config_str, pieces[2])};
  }
  // A lone piece is not parsed either, so "abc" ends here with zeros.
  return {0.0f, 0.0f, 0.0f};
}

glm::vec3 PosHelperConfig::GetVector3ByFloatArrConfig(const std::vector<float>& float_arr) {
  // Mirrors the text parser's rule, so {3, 7} and "3#7" give the same vector.
  if (float_arr.size() == 2) { return {float_arr[0], 0.0f, float_arr[1]}; }
  if (float_arr.size() >= 3) { return {float_arr[0], float_arr[1], float_arr[2]}; }
  return {0.0f, 0.0f, 0.0f};
}

}  // namespace game
