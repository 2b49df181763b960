// Build constants of the client: UI design size, frame rate, listener volume, default font and
// the server list. The server list is a configured value: the settings store's key
// net.server_list (entries address:label:port, separated by ','), by default one entry for
// kDefaultServerAddress.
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

  // The one place the default game-server entry lives.
  static constexpr std::string_view kDefaultServerAddress = "127.0.0.1";
  static constexpr std::string_view kServerLabel = "外网正式服";
  static constexpr int kServerPort = 8011;
  static constexpr std::string_view kServerListKey = "net.server_list";
  static std::string DefaultServerList();

  // Entries of the form address:label:port, from the settings store. An entry whose address
  // is not a host name or IPv4 address (letters, digits, '.', '-') or whose port is not
  // 1..65535 is left out with an error naming it, so a configured value cannot change the
  // entry's form.
  static std::vector<std::string> SERVER_LIST();
  // Reads one entry into its address and port; false, with `error` naming the entry and the
  // fault, when it is not of that form.
  static bool SplitServerEntry(std::string_view entry, std::string* address, int* port, std::string* error);
};

}  // namespace game
