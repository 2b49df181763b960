// The file frame shared by the player save and the key-value settings file, and the file
// operations that keep a good copy on disk whatever happens: a new file is written beside the
// old one, flushed to the disk, then renamed over it, so a crash leaves either the old or the
// new bytes. Layout and rules: docs/save-format.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/player/binary_io.h"

namespace game {

// A file operation that failed; the text names the file and the system's reason.
class SaveIoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SaveFrame {
  static constexpr std::size_t kHeaderSize = 12;  // magic, version, payload length
  static constexpr std::size_t kTrailerSize = 4;  // CRC-32

  std::uint32_t version = 0;
  std::vector<std::uint8_t> payload;
};

class SaveFile {
 public:
  // Suffixes of the files kept beside a save: the one being written, and a damaged save kept
  // for inspection instead of being overwritten.
  static constexpr std::string_view kTempSuffix = ".tmp";
  static constexpr std::string_view kDamagedSuffix = ".damaged";

  // magic (4 ASCII bytes) + u32 version + u32 payload length + payload + u32 CRC-32 of all before.
  static std::vector<std::uint8_t> Wrap(std::string_view magic, std::uint32_t version,
                                        std::span<const std::uint8_t> payload);
  // Checks size, magic, length, checksum and version (1..max_version) and returns the payload.
  // Throws SaveFormatError naming what (the file) and the problem.
  static SaveFrame Unwrap(std::span<const std::uint8_t> bytes, std::string_view magic,
                          std::uint32_t max_version, const std::string& what);

  // The whole file. Throws SaveIoError when it cannot be read and SaveFormatError when it is
  // larger than max_bytes (a save never is; this keeps a stray huge file from being loaded).
  static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path, std::size_t max_bytes);
  // Writes <path>.tmp, flushes it to the disk, renames it over path and flushes the folder.
  // Throws SaveIoError; path is untouched unless the rename happened.
  static void WriteAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  // Renames path to <path>.damaged (replacing an older one). Throws SaveIoError.
  static std::filesystem::path MoveAside(const std::filesystem::path& path);

  static std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);
};

}  // namespace game
