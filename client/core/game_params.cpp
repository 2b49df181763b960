// The configured server address behind GameParams::SERVER_LIST.
#include "client/core/game_params.h"

#include <algorithm>
#include <cctype>

#include "client/diagnostics/log_w.h"

namespace game {

namespace {
std::string& Address() {
  static std::string address(GameParams::kDefaultServerAddress);
  return address;
}

bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '.' || c == '-';
  });
}
}  // namespace

std::vector<std::string> GameParams::SERVER_LIST() {
  return {Address() + ":" + std::string(kServerLabel) + ":" + std::to_string(kServerPort)};
}

const std::string& GameParams::ServerAddress() { return Address(); }

bool GameParams::SetServerAddress(std::string_view address) {
  if (!IsHostName(address)) {
    LogW::Error("GameParams: server address \"{0}\" is not a host name or IPv4 address; keeping \"{1}\"",
                std::string(address), Address());
    return false;
  }
  Address() = std::string(address);
  return true;
}

}  // namespace game
