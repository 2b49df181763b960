// Build constants of the client: UI design size, frame rate, listener volume, default font and
// the server list. The server address is a configured value of the build; it defaults to
// kDefaultServerAddress and can be replaced once at start-up with SetServerAddress.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

struct GameParams {
  static constexpr int UI_DESIGN_WIDTH = 640;
  static constexpr int UI_DESIGN_HEIGH = 1136;
  static constexpr int UI_DESIGN_WIDTH_HALF = UI_DESIGN_WIDTH / 2;
  static constexpr float GLOBAL_VOLUME = 1.0f;
  static constexpr int FPS = 60;
  static constexpr std::string_view FONT_DEFAULT = "FZLTYJT_C";

  // The one place the default game-server address lives.
  static constexpr std::string_view kDefaultServerAddress = "127.0.0.1";
  static constexpr std::string_view kServerLabel = "外网正式服";
  static constexpr int kServerPort = 8011;

  // Entries of the form address:label:port.
  static std::vector<std::string> SERVER_LIST();
  static const std::string& ServerAddress();
  // Accepts a host name or IPv4 address (letters, digits, '.', '-'); anything else is
  // refused with an error naming the value, and the previous address stays.
  static bool SetServerAddress(std::string_view address);
};

}  // namespace game
