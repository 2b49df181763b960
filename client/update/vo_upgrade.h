// The status record a caller shares with the version checker for one check and update: the
// verdict, the server's notice, where a new app package is, the files to fetch and the progress
// of the one being fetched. Every field changes on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/update/c_version.h"

namespace game {

enum class EClientStatus : int32_t { Checking = 0, OK = 1, NeedNewClient = 2, NeedResources = 3, Error = 4 };

// "Checking", "OK", "NeedNewClient", "NeedResources", "Error".
const char* ToString(EClientStatus status);

// One `Res` entry of a resource index, every attribute as written (file, size and md5 among them).
struct ResElement {
  std::vector<std::pair<std::string, std::string>> attributes;

  // The attribute's text; empty when absent.
  std::string Attr(const std::string& name) const;
  std::string file() const { return Attr("file"); }
  std::string md5() const { return Attr("md5"); }
  // The size attribute as a number; -1 when it is not one.
  int64_t SizeOrInvalid() const;
};

struct VOUpgrade {
  std::string notice;
  EClientStatus status = EClientStatus::Checking;
  std::string clientUrl;
  std::string clientMD5;
  std::vector<ResElement> diffResEle;
  int64_t downloadSize = 0;
  int32_t downloadFileNum = 0;
  std::string currentFileName;
  int64_t currentFileTotalSize = 0;
  int64_t currentFileDownloadedSize = 0;
  CVersion lowestAppVersion;
};

}  // namespace game
