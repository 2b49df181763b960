// Position and rotation cells into vectors.
#include "client/settings/app_settings_helper.h"

#include "client/utils/pos_helper_config.h"
#include "engine/app/table_reader.h"

namespace game {

// With y = 2, "1.5#3" becomes (1.5, 2, 3); with "1.5#0#3" the text's own middle piece counts and y
// is ignored.
glm::vec3 AppSettingsHelper::GetStartPosByConfigSettingString(std::string_view text, float y) {
  const auto pieces = eng::SplitTableText(text, '#');
  if (pieces.size() == 3) {
    return {ParseConfigPiece(text, pieces[0]), ParseConfigPiece(text, pieces[1]),
            ParseConfigPiece(text, pieces[2])};
  }
  if (pieces.size() == 2) {
    return {ParseConfigPiece(text, pieces[0]), y, ParseConfigPiece(text, pieces[1])};
  }
  // A wrong count is not an error here: "1#2#3#4" quietly lands at the origin, so a mistyped cell
  // shows only in the tables check.
  return {0.0f, 0.0f, 0.0f};
}

glm::vec3 AppSettingsHelper::GetStartRotateByConfigSettingString(std::string_view text) {
  const auto pieces = eng::SplitTableText(text, '#');
  if (pieces.size() == 3) {
    return {ParseConfigPiece(text, pieces[0]), ParseConfigPiece(text, pieces[1]),
            ParseConfigPiece(text, pieces[2])};
  }
  return {0.0f, 0.0f, 0.0f};
}

}  // namespace game
