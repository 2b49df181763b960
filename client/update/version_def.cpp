// Shipped-folder helpers and update file names (see version_def.h).
#include "client/update/version_def.h"

#include <system_error>

#include "client/diagnostics/log_w.h"
#include "client/update/update_files.h"
#include "engine/platform/paths.h"

namespace game {

namespace fs = std::filesystem;

// Joining an empty last part leaves a separator at the end, so the result reads as a folder and a
// file name can be appended to it directly.
fs::path VersionDef::PRESIS_UPGRADE_DIR() { return eng::Paths::PersistentDataPath() / UPGRADE / ""; }

fs::path UpgradeConsts::PRESIS_UPGRADE_DIR() { return eng::Paths::PersistentDataPath() / UPGRADE_DIR / ""; }

// The error_code form keeps a missing or unreadable path from throwing; such a path, and a folder
// of that name, count as absent.
bool VersionDef::IsShippedFileExists(const std::string& path) {
  std::error_code ec;
  const bool exists = fs::is_regular_file(eng::Paths::ContentPath() / path, ec);
  LogW::Warning("IsShippedFileExists {0} = {1}", path, exists);
  return exists;
}

std::optional<std::vector<uint8_t>> VersionDef::LoadBytesFromShippedData(const std::string& path) {
  return update_files::ReadBytes(eng::Paths::ContentPath() / path);
}

bool VersionDef::LoadXmlDocFromShippedData(const std::string& path, pugi::xml_document& doc,
                                           std::string* error) {
  LogW::Warning("LoadXmlDocFromShippedData: {0}", path);
  return update_files::LoadXml(eng::Paths::ContentPath() / path, doc, error);
}

bool VersionDef::IsMD5FileName(std::string_view name) {
  // The name needs at least one character more than the digest, for the underscore. Example:
  // "a.xml_" plus 32 characters is 38 long, and its last underscore stands at 5 = 38 - 32 - 1.
  // Length and position are tested, not whether the suffix is hexadecimal.
  if (name.size() <= static_cast<size_t>(MD5Len)) { return false; }
  const size_t last = name.rfind('_');
  return last != std::string_view::npos && last == name.size() - static_cast<size_t>(MD5Len) - 1;
}

std::string VersionDef::GetMD5SuffixFromFileName(std::string_view name) {
  if (!IsMD5FileName(name)) { return {}; }
  return std::string(name.substr(name.size() - static_cast<size_t>(MD5Len)));
}

std::string VersionDef::InsertMD5ToFilename(std::string_view filename, std::string_view md5) {
  std::string out(filename);
  out += '_';
  out += md5;
  return out;
}

}  // namespace game
