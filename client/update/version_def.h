// Names of the hot update's files and attributes, and the helpers that read the shipped folder
// (the content folder packaged with the app, eng::Paths::ContentPath). Downloaded resources live
// in the writable folder (eng::Paths::PersistentDataPath) under file + "_" + md5; the update's
// own records live in its "Upgrade" subfolder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace game {

struct VersionDef {
  static constexpr const char* RES_INDEX_XML = "res_index.xml";
  static constexpr const char* CRI_XML = "cri.xml";
  static constexpr const char* CLIENT_VERSION_XML = "client_verion.xml";
  static constexpr const char* VERSION_XML = "version.xml";
  static constexpr const char* SRI_XML = "sri.xml";
  static constexpr const char* TEMP_FILE_NAME = "download.tmp";
  static constexpr const char* APP_VERSION = "app_version";
  static constexpr const char* RES_VERSION = "res_version";
  static constexpr const char* RI_MD5 = "riMD5";
  static constexpr const char* UPDATE_URL = "updateUrl";
  static constexpr const char* UPDATE_MD5 = "updateMD5";
  static constexpr const char* RI_URL = "riUrl";
  static constexpr const char* UPGRADE = "Upgrade";
  static constexpr const char* NOTICE = "notice";
  static constexpr int READ_BLOCK_SIZE = 10240;
  static constexpr int MD5Len = 32;

  // Writable folder + "/Upgrade/", computed on each use.
  static std::filesystem::path PRESIS_UPGRADE_DIR();

  // True when the shipped folder holds path; logs "IsShippedFileExists {0} = {1}".
  static bool IsShippedFileExists(const std::string& path);
  static std::optional<std::vector<uint8_t>> LoadBytesFromShippedData(const std::string& path);
  // Parses the shipped file as UTF-8 XML; false with error naming the file when it cannot.
  static bool LoadXmlDocFromShippedData(const std::string& path, pugi::xml_document& doc, std::string* error);

  // Longer than MD5Len and the last "_" stands exactly MD5Len + 1 characters from the end.
  static bool IsMD5FileName(std::string_view name);
  // The last MD5Len characters of such a name; empty otherwise.
  static std::string GetMD5SuffixFromFileName(std::string_view name);
  // filename + "_" + md5.
  static std::string InsertMD5ToFilename(std::string_view filename, std::string_view md5);
};

// Names of the older upgrade states: note the lower-case "upgrade" folder, apart from "Upgrade".
struct UpgradeConsts {
  static constexpr const char* VERSION_XML_LOCAL = "client_verion.xml";
  static constexpr const char* UPGRADE_DIR = "upgrade";
  static constexpr const char* VERSION_XML = "version.xml";
  // Writable folder + "/upgrade/".
  static std::filesystem::path PRESIS_UPGRADE_DIR();
};

}  // namespace game
