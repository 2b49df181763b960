// File work shared by the hot update: whole-file reads, atomic replacement (temporary file in
// the same folder, flush, fsync, rename), XML documents read and saved that way, MD5 digests
// through OpenSSL's EVP, and the check that a path from a resource index stays inside its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace game::update_files {

std::optional<std::vector<uint8_t>> ReadBytes(const std::filesystem::path& path, std::string* error = nullptr);

// Writes bytes to a temporary file beside path, flushes and syncs it, then renames it over path,
// so readers see the old file or the new one, never a part. False with error set on failure
// (the old file is then untouched and the temporary file removed).
bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error);
// Moves a finished temporary file over path (same folder), synced first. Same guarantees.
bool ReplaceAtomic(const std::filesystem::path& temp, const std::filesystem::path& path, std::string* error);

// Parses the file; false with error naming the file and pugixml's description and offset.
bool LoadXml(const std::filesystem::path& path, pugi::xml_document& doc, std::string* error);
bool ParseXml(std::string_view text, std::string_view source, pugi::xml_document& doc, std::string* error);
bool SaveXmlAtomic(const pugi::xml_document& doc, const std::filesystem::path& path, std::string* error);

// 32 lower-case hexadecimal digits; empty with error set when the file cannot be read.
std::string Md5OfFile(const std::filesystem::path& path, std::string* error = nullptr);
std::string Md5OfBytes(std::string_view bytes);

// True when file is a relative path with "/" separators that cannot leave its root: not empty,
// not absolute, no ".." or "." element, no empty element, no backslash, no drive letter ("C:"),
// no NUL or other control character. why names the first problem.
bool IsSafeRelativePath(std::string_view file, std::string* why);

}  // namespace game::update_files
