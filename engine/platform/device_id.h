// The device's unique identifier: 32 random hexadecimal digits made the first time it is asked
// for and kept in the persistent folder ("device_id"), so every later run reports the same id.
// It identifies the installation, not the player, and carries nothing about the machine.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

class DeviceId {
 public:
  static constexpr const char* kFileName = "device_id";
  static constexpr std::size_t kLength = 32;

  // The id kept in folder (the persistent folder by default). A missing file is made; a file
  // that does not hold an id (edited, cut short) is replaced by a new id and the reason goes to
  // *problem, naming the file. When the file cannot be written the id is still returned (and
  // kept for this process), with the reason in *problem.
  static std::string Get(std::string* problem = nullptr);
  static std::string GetIn(const std::filesystem::path& folder, std::string* problem = nullptr);

  // 32 lower-case hexadecimal digits from the system's random source.
  static std::string MakeNew();
  static bool IsId(const std::string& text);
};

}  // namespace eng
