// The list of every settings table in its fixed order, the folder the tables are read from,
// and the load of all tables at once that reports failures instead of throwing them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/settings/settings_table.h"
#include "engine/assets/resource_roots.h"

namespace game {

// One table that failed to load: the file, the line (0 when the whole file is concerned) and
// what went wrong.
struct SettingsLoadProblem {
  std::string file;
  int line = 0;
  std::string message;
  // "file:line: message", or "file: message" without a line.
  std::string ToString() const;
};

struct SettingsLoadResult {
  std::vector<SettingsLoadProblem> problems;
  bool Ok() const { return problems.empty(); }
};

class SettingsManager {
 public:
  // bullets, enemies, explosives, global, global_self, music, stages, weapons; built once.
  static const std::vector<ISettingsTable*>& SettingsList();
  // ReloadAll() on every table of the list that holds at least one row, in list order.
  static void AllSettingsReload();

  // Reloads every table of the list from folder (which becomes the config folder), duplicate
  // keys tolerated. A table that throws or ends with no rows is a problem; the other tables
  // still load. Problems are logged as errors and returned. Never throws.
  static SettingsLoadResult LoadAll(const std::filesystem::path& folder);

  // The folder table files are read from once set (the Config load sets it); until then
  // tables are found as Config/<file> in the resource roots. ConfigDir() then answers
  // <content>/Config.
  static std::filesystem::path ConfigDir();
  static void SetConfigDir(std::filesystem::path folder);
  // Where tables are looked up before a config folder is set: the client's asset loader sets
  // its roots here; without a source, the shipped folder and then the persistent one.
  static void SetRootsSource(std::function<eng::ResourceRoots()> source);

  // Forgets every table's rows and the config folder (tests, a fresh client).
  static void ClearAll();
};

}  // namespace game
