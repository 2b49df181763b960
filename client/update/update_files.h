// File work shared by the hot update: whole-file reads, atomic replacement (temporary file in
// the same folder, flush, fsync, rename), XML documents read and saved that way, MD5 digests
// through OpenSSL's EVP, a resource index's entries read and looked up, and the check that a
// path from one stays inside its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "client/update/vo_upgrade.h"

namespace game::update_files {

std::optional<std::vector<uint8_t>> ReadBytes(const std::filesystem::path& path,
                                              std::string* error = nullptr);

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

// Digests a file while another thread appends to it: Start(from) hashes the bytes already
// there, a thread of its own then follows the file as it grows, and Finish() (after the writer
// closed the file) reads to the end and gives the digest of the whole file. The result is only
// right when the writer appended after the bytes present at Start; otherwise use Md5OfFile.
class FollowingMd5 {
 public:
  FollowingMd5();
  ~FollowingMd5();
  FollowingMd5(const FollowingMd5&) = delete;
  FollowingMd5& operator=(const FollowingMd5&) = delete;

  void Start(const std::filesystem::path& path);
  // The digest of every byte in the file now; empty when it could not be read.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// True when file is a relative path with "/" separators that cannot leave its root: not empty,
// not absolute, no ".." or "." element, no empty element, no backslash, no drive letter ("C:"),
// no NUL or other control character. why names the first problem.
bool IsSafeRelativePath(std::string_view file, std::string* why);

// One Res entry of a resource index, every attribute as written.
ResElement ToElement(const pugi::xml_node& node);
// The Res entry for file in a resource index (null when none), looked up with a query variable
// so no text of the file name can change the query.
pugi::xml_node FindRes(const pugi::xml_document& doc, const std::string& file);

// The name an index entry's downloaded copy takes under the writable folder (file with its
// digest inserted); empty, with why set, when the file or the digest could reach outside it.
std::string SafeStoredName(const std::string& file, const std::string& md5, std::string* why);

// A version file as served: prefix_bytes bytes (at least 4) whose first 4 give, little-endian
// and signed, the length of the XML that follows.
struct PrefixedBody {
  std::span<const uint8_t> kept;  // what follows the prefix, cut to the announced length
  int64_t announced = 0;          // the length the prefix gives
  size_t after_prefix = 0;        // the bytes that follow the prefix
  // True when exactly the announced length followed.
  bool complete() const { return announced >= 0 && static_cast<int64_t>(after_prefix) == announced; }
};
// Null, with why set, when the body is shorter than the prefix or prefix_bytes is below 4.
std::optional<PrefixedBody> CutLengthPrefix(std::span<const uint8_t> body, size_t prefix_bytes,
                                            std::string* why);

}  // namespace game::update_files
