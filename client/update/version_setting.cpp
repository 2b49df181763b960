// The update's configured values (see version_setting.h).
#include "client/update/version_setting.h"

#include "engine/platform/config_store.h"

namespace game {

std::string VersionSetting::update_root() {
  std::string root = eng::ConfigStore::Process().GetString(kUpdateRootKey);
  // Strips every trailing slash, so "root//" becomes "root"; a value made only of slashes ends up
  // empty, which counts as not configured.
  while (!root.empty() && root.back() == '/') { root.pop_back(); }
  return root;
}

int64_t VersionSetting::index_max_bytes() {
  const int64_t value = eng::ConfigStore::Process().GetInt(kIndexMaxBytesKey, kDefaultIndexMaxBytes);
  // Zero or a negative setting falls back to 16 MiB; passed on as a download's maxBytes, zero
  // would mean no cap.
  return value > 0 ? value : kDefaultIndexMaxBytes;
}

double VersionSetting::connect_timeout_seconds() {
  const double value = eng::ConfigStore::Process().GetDouble(kConnectTimeoutKey, kDefaultConnectTimeout);
  return value > 0 ? value : kDefaultConnectTimeout;
}

std::string VersionSetting::ca_file() { return eng::ConfigStore::Process().GetString(kCaFileKey); }

}  // namespace game
