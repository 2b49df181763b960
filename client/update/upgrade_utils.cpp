// The older upgrade toolbox (see upgrade_utils.h). Messages go to the engine's log.
#include "client/update/upgrade_utils.h"

#include <system_error>

#include "client/update/update_files.h"
#include "client/update/update_url.h"
#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace game {

namespace fs = std::filesystem;

// Gives static helpers for files in the shipped and writable folders, with failures turned into
// return values and mostly logged. LoadXML picks between the two places, using IsShippedFileExists
// first. DownLoadFile goes through update_url, so the address rules and the low-speed limit apply
// to it.
bool UpgradeUtils::IsShippedFileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(eng::Paths::ContentPath() / path, ec);
}

std::optional<std::vector<uint8_t>> UpgradeUtils::LoadBytesFromShippedData(const std::string& path) {
  return update_files::ReadBytes(eng::Paths::ContentPath() / path);
}

bool UpgradeUtils::LoadXMLDocFromShippedData(const std::string& path, pugi::xml_document& doc) {
  std::string error;
  if (update_files::LoadXml(eng::Paths::ContentPath() / path, doc, &error)) { return true; }
  eng::log::Warning(error);
  return false;
}

bool UpgradeUtils::CopyFileFrameShippedToPersistent(const std::string& pathStream,
                                                    const fs::path& pathPersistent) {
  std::error_code ec;
  // With copy_options::none an existing target is an error, and the parent folder of the target
  // must already exist.
  if (!fs::copy_file(eng::Paths::ContentPath() / pathStream, pathPersistent, fs::copy_options::none, ec)) {
    eng::log::Warning("copy " + pathStream + " to " + pathPersistent.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool UpgradeUtils::SafeDelete(const fs::path& path) {
  std::error_code ec;
  // A path that is neither a file nor a folder skips the removal and counts as success.
  if (fs::is_regular_file(path, ec) || fs::is_directory(path, ec)) {
    // remove() deletes a file or an empty folder only; a folder with content fails.
    if (!fs::remove(path, ec)) {
      eng::log::Warning("delete " + path.string() + ": " + ec.message());
      return false;
    }
  }
  return true;
}

std::optional<CVersion> UpgradeUtils::ParseVersion(const std::string& str) { return CVersion::Parse(str); }

bool UpgradeUtils::LoadXML(const std::string& path, pugi::xml_document& doc) {
  // The shipped file wins whenever it exists; if it fails to parse, the result is false and the
  // file at path is not tried.
  if (IsShippedFileExists(path)) { return LoadXMLDocFromShippedData(path, doc); }
  std::error_code ec;
  // A missing file returns false without a log line and leaves doc as it was, while a damaged one
  // is logged.
  if (!fs::is_regular_file(path, ec)) { return false; }
  std::string error;
  if (update_files::LoadXml(path, doc, &error)) { return true; }
  eng::log::Warning(error);
  return false;
}

void UpgradeUtils::DownLoadFile(const std::string& url, const fs::path& path) {
  eng::HttpRequest request;
  request.url = url;
  request.output_file = path;
  // This replaces the overall time limit with a minimum speed, so the call can block for as long
  // as data keeps flowing.
  update_url::SetDownloadLowSpeed(request);
  if (update_url::IsHttps(url)) { request.version = eng::HttpVersion::Http1_0; }
  const eng::HttpResponse response = update_url::SendChecked(request);
  // A transfer can succeed and still bring an error page, so the status is tested apart from ok().
  if (!response.ok()) {
    eng::log::Warning("e:" + response.error);
  } else if (response.status < 200 || response.status >= 300) {
    eng::log::Warning("e:GET " + url + ": status " + std::to_string(response.status));
  }
}

std::string UpgradeUtils::GetFileMD5(const fs::path& filePath) {
  std::string error;
  std::string digest = update_files::Md5OfFile(filePath, &error);
  // The empty digest is the only sign of failure the caller gets.
  if (digest.empty()) { eng::log::Error("Get File Md5 error:" + error); }
  return digest;
}

}  // namespace game
