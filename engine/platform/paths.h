// The two resource folders: the shipped content folder (read-only, the application package)
// and the persistent folder (writable: saves, downloaded resources, update records, logs).
// The app sets both at start-up; everything else asks here.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

class Paths {
 public:
  // $XDG_DATA_HOME/<name>, else $HOME/.local/share/<name>, else ./<name>-data, with the
  // application's name (eng::AppOptions).
  static std::filesystem::path DefaultPersistentDataPath();
  // The content folder of the source tree this binary was built from, when it exists.
  static std::filesystem::path DefaultContentPath();

  static const std::filesystem::path& PersistentDataPath();
  static const std::filesystem::path& ContentPath();
  // Creates the folder when missing; throws std::filesystem::filesystem_error when it cannot.
  static void SetPersistentDataPath(const std::filesystem::path& path);
  static void SetContentPath(const std::filesystem::path& path);
};

}  // namespace eng
