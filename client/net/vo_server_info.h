// A game server to connect to, and the reading of one server-list entry (address:label:port).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct VOServerInfo {
  std::string ip;  // host name or address
  int32_t port = 0;

  // "address:label:port" -> {address, port}. The address must be a host name or IPv4 address
  // (letters, digits, '.', '-') and the port 1..65535; otherwise nullopt, and `error` says
  // what is wrong with the entry.
  static std::optional<VOServerInfo> FromEntry(std::string_view entry, std::string* error = nullptr);
};

}  // namespace game
