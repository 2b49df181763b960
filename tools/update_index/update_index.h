// The update files a content folder ships with: the resource index (every file's path, size and
// MD5 digest) and the version file. The build writes both into content/ so the shipped index
// always matches the shipped files; the publisher writes the server's copies from the same code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace parapet::update_index {

struct Entry {
  std::string file;  // relative, "/" separators
  int64_t size = 0;
  std::string md5;  // 32 lower-case hexadecimal digits
};

// Every regular file under root, sorted by path, except the update files themselves
// ("version.xml", "res_index.xml") and hidden files. Throws std::runtime_error naming a file
// that cannot be read or whose path cannot go into an index.
std::vector<Entry> Scan(const std::filesystem::path& root);

// <Root><Resources><Res file size md5/>...</Resources></Root>
std::string IndexXml(const std::vector<Entry>& entries);
// <Upgrade app_version res_version [more attributes in order]/>
std::string VersionXml(const std::string& app_version, const std::string& res_version,
                       const std::vector<std::pair<std::string, std::string>>& attributes = {});
std::string Md5Hex(const std::string& bytes);
// Writes text to path unless the file already holds exactly it. True when it wrote.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& text);

}  // namespace parapet::update_index
