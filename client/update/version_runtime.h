// The installed resources as the running client sees them: the per-file digests of the client
// resource index (or the shipped index before the first check) and the installed app and
// resource versions the checker read. A module singleton; main thread.
#pragma once

#include <string>
#include <unordered_map>

#include "client/core/singleton.h"
#include "client/update/c_version.h"

namespace game {

class VersionRuntime : public Singleton<VersionRuntime> {
 public:
  void OnCreate() override;

  // Reads "Upgrade/cri.xml" of the writable folder, else the shipped "res_index.xml"; false when
  // neither exists or parses. On success dictMD5 holds file -> md5 (a later duplicate wins).
  bool LoadResIndex();
  bool IsMD5ResAvailable() const { return _isMD5ResAvailable; }
  // Sets md5 to "" and returns true (the digest is not looked up here).
  bool GetFileMD5(const std::string& path, std::string& md5) const;
  // The path unchanged: scripts are opened under their plain names.
  std::string GetMD5Filename(const std::string& path) const { return path; }

  std::unordered_map<std::string, std::string> dictMD5;
  CVersion clientAppVersion;
  CVersion clientResVersion;

 private:
  bool _isMD5ResAvailable = false;
};

}  // namespace game
