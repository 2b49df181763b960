// Small persistent settings by key (ints, floats, texts) in one file of the persistent folder,
// PlayerPrefs.bin. Values are read from the file on first use (again when the persistent
// folder changes) and written back only by Save(), with the same crash-safe write and frame as
// the player save. A damaged file gives empty settings and a logged error, and is moved aside
// by the next Save. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class PlayerPrefsUtils {
 public:
  static constexpr std::string_view FILE_NAME = "PlayerPrefs.bin";
  static constexpr std::string_view kMagic = "PPKV";
  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::size_t kMaxFileBytes = 16U << 20;

  static std::filesystem::path FilePath();

  // A key holds one value of one kind; setting another kind replaces it. Getting a key that is
  // missing, or holds another kind, gives the default.
  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int default_value = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float default_value = 0.0F);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view default_value = {});
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes every value out. False when the write failed (the error is logged).
  static bool Save();
  // Drops unsaved changes and reads the file again.
  static void Reload();

  // The file's bytes for the current values, and the check of a file's bytes (throws
  // SaveFormatError naming what and the problem); for tests and tools.
  static std::vector<std::uint8_t> Encode();
  static void DecodeInto(std::span<const std::uint8_t> bytes, const std::string& what);
};

}  // namespace game
