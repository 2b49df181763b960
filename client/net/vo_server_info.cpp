// Reading one server-list entry (the form is GameParams' to check).
#include "client/net/vo_server_info.h"

#include "client/core/game_params.h"

namespace game {

std::optional<VOServerInfo> VOServerInfo::FromEntry(std::string_view entry, std::string* error) {
  VOServerInfo info;
  int port = 0;
  if (!GameParams::SplitServerEntry(entry, &info.ip, &port, error)) { return std::nullopt; }
  info.port = port;
  return info;
}

}  // namespace game
