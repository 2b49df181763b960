// A static toolbox of the earlier upgrade design: shipped-file access, copy, delete, XML
// loading, a plain blocking HTTP download and a file digest. The version checker does not use
// it. Main thread; DownLoadFile blocks its caller until the transfer ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "client/update/c_version.h"

namespace game {

class UpgradeUtils {
 public:
  static constexpr int DOWNLOAD_BUFFER_SIZE = 8192;

  static bool IsShippedFileExists(const std::string& path);
  static std::optional<std::vector<uint8_t>> LoadBytesFromShippedData(const std::string& path);
  static bool LoadXMLDocFromShippedData(const std::string& path, pugi::xml_document& doc);
  // Copies shipped folder + "/" + pathStream to pathPersistent; fails when the target exists.
  static bool CopyFileFrameShippedToPersistent(const std::string& pathStream,
                                               const std::filesystem::path& pathPersistent);
  // Deletes the file at path, else the (empty) folder at path; nothing when neither exists.
  static bool SafeDelete(const std::filesystem::path& path);
  static std::optional<CVersion> ParseVersion(const std::string& str);
  // The shipped file path when it exists, else the file path when it exists; false otherwise.
  static bool LoadXML(const std::string& path, pugi::xml_document& doc);
  // GETs url into path (written anew). Failures are logged as "e:" + the failure; nothing is
  // reported to the caller. The same address rules as the version checker apply.
  static void DownLoadFile(const std::string& url, const std::filesystem::path& path);
  // The digest as 32 lower-case hexadecimal digits; "" (and "Get File Md5 error:" logged) on failure.
  static std::string GetFileMD5(const std::filesystem::path& filePath);
};

}  // namespace game
