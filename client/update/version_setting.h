// The update's configured values, read from the settings store (docs/settings.md): the update
// root (empty by default, so a plain run never touches the network), the cap on the server
// index's size and an optional private certificate authority.
#pragma once

#include <cstdint>
#include <string>

namespace game {

struct VersionSetting {
  static constexpr const char* version = "3.1.1";

  static constexpr const char* kUpdateRootKey = "update.root";
  static constexpr const char* kIndexMaxBytesKey = "update.index_max_bytes";
  static constexpr const char* kCaFileKey = "update.ca_file";
  static constexpr const char* kConnectTimeoutKey = "update.connect_timeout_seconds";
  static constexpr double kDefaultConnectTimeout = 5.0;
  static constexpr int64_t kDefaultIndexMaxBytes = int64_t{16} << 20;

  // The update server's base URL, without a trailing "/"; empty when none is configured.
  static std::string update_root();
  // Largest server index (and version file) accepted, in bytes.
  static int64_t index_max_bytes();
  // PEM file of a private authority to trust for HTTPS; empty: the system's.
  static std::string ca_file();
  // Connect limit of every update request, so an offline start waits at most this long.
  static double connect_timeout_seconds();
};

}  // namespace game
