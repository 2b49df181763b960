// The table list, the config folder, the load of every table, and the out-of-line helpers of
// SettingsTable (file loading, the duplicate-key error, the log lines).
#include "client/settings/settings_manager.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "app_settings/app_settings.h"
#include "client/diagnostics/log_w.h"
#include "engine/assets/resource_roots.h"
#include "engine/platform/paths.h"

namespace game {

namespace {
// Empty until SetConfigDir() runs, and that emptiness is what sends LoadTableFile() to the
// resource roots. It is returned by reference so that the setters write through it, and as a
// function's static it is built on first use, whatever the order of other static objects.
std::optional<std::filesystem::path>& ConfigDirOverride() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}
// An empty function means that no source was set. ClearAll() leaves this one in place.
std::function<eng::ResourceRoots()>& RootsSource() {
  static std::function<eng::ResourceRoots()> source;
  return source;
}
}  // namespace

// [SECTION] SettingsTable helpers

namespace settings_detail {

// The first source that applies wins: the given text, then the config folder, then the resource
// roots. A file missing from the config folder is not searched for in the roots.
eng::TableFile LoadTableFile(const std::string& file_name, std::optional<std::string_view> content) {
  if (content) { return eng::TableFile::Parse(*content, file_name); }
  if (ConfigDirOverride()) {
    const std::filesystem::path file = *ConfigDirOverride() / file_name;
    std::error_code ec;
    // Links are resolved on both sides before the comparison, since a link's own path lies inside
    // the folder wherever it points. The error codes keep a missing file from throwing here; the
    // check is then skipped and the load below deals with the file.
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    std::error_code dir_ec;
    const std::filesystem::path real_dir = std::filesystem::canonical(*ConfigDirOverride(), dir_ec);
    if (!ec && !dir_ec && !eng::ResourceRoots::IsWithin(real, real_dir)) {
      throw eng::TableError(file.string(), 0, 0, "a link that leads outside the config folder; refused");
    }
    return eng::TableFile::Load(file);
  }
  // Before the Config load has named a folder, tables are looked up like every resource: in
  // the roots, so a downloaded table is found and a path leaving them is refused.
  const std::string relative = "Config/" + file_name;
  // The source is asked at every load, so roots that changed since the last one are used.
  const eng::ResourceRoots roots = RootsSource() ? RootsSource()() : eng::ResourceRoots::FromPaths();
  std::optional<std::filesystem::path> found;
  try {
    found = roots.Find(relative);
  } catch (const std::exception& e) { throw eng::TableError(relative, 0, 0, e.what()); }
  if (!found) {
    // "Config/x.k: not found in the resource roots (...)": the error adds the file itself.
    const std::string text = eng::ResourceRoots::NotFoundMessage(roots.SearchOrder(), relative);
    // Cuts the leading file name and the ": " after it: "Config/enemy.k" has 14 characters, so the
    // text is kept from position 16. The min() keeps substr() from throwing if the message is ever
    // shorter.
    throw eng::TableError(relative, 0, 0, text.substr(std::min(text.size(), relative.size() + 2)));
  }
  return eng::TableFile::Load(*found);
}

void ThrowDuplicateKey(std::string_view table, const std::string& file_name, const eng::TableRow& row,
                       int key) {
  // The row passed in is the repeated one, so the error points at the later of the two lines.
  throw eng::TableError(row.File(), row.Line(), 0,
                        LogW::Format("DuplicateKey, Class: {0}, File: {1}, Key: {2}", table, file_name, key));
}

void LogReload(std::string_view table, int count, int reload_count) {
  LogW::Info("Reload settings: {0}, Row Count: {1}, Reload Count: {2}", table, count, reload_count);
}

// GetInstance() retries a failed load on each access and calls this only when the error text
// changes, which keeps the log from filling up.
void LogLazyLoadFailure(std::string_view table, const std::exception& error) {
  LogW::Error("Load settings failed: {0}: {1}", table, error.what());
}

void LogMissingRow(std::string_view table, int key) {
  LogW::Error("Settings row missing: {0} has no row {1}; defaults are used", table, key);
}

}  // namespace settings_detail

// [SECTION] SettingsManager

std::string SettingsLoadProblem::ToString() const {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

const std::vector<ISettingsTable*>& SettingsManager::SettingsList() {
  // Shared() rather than GetInstance(), so that building the list loads no table.
  static const std::vector<ISettingsTable*> list = {
      &AppSettings::BulletSettings::Shared(),     &AppSettings::EnemySettings::Shared(),
      &AppSettings::ExplosiveSettings::Shared(),  &AppSettings::GlobalSettings::Shared(),
      &AppSettings::GlobalSelfSettings::Shared(), &AppSettings::MusicSettings::Shared(),
      &AppSettings::StageSettings::Shared(),      &AppSettings::WeaponSettings::Shared(),
  };
  return list;
}

void SettingsManager::AllSettingsReload() {
  for (ISettingsTable* table : SettingsList()) {
    // Count() looks at the rows held without starting a lazy load, so a table nobody has used
    // stays unloaded. An exception from a reload leaves the loop and the later tables are not
    // reloaded, unlike in LoadAll().
    if (table->Count() >= 1) { table->ReloadAll(); }
  }
}

SettingsLoadResult SettingsManager::LoadAll(const std::filesystem::path& folder) {
  // Must come before the loop, because ReloadAll() takes no folder and finds its files through
  // this setting.
  SetConfigDir(folder);
  SettingsLoadResult result;
  for (ISettingsTable* table : SettingsList()) {
    const std::string file =
        (folder / (table->FilePaths().empty() ? std::string() : table->FilePaths()[0])).string();
    try {
      table->ReloadAll();
      // Reloads never drop rows, so this reports a table only if neither this load nor an earlier
      // one gave it a row.
      if (table->Count() == 0) { result.problems.push_back({file, 0, "the table has no rows"}); }
    } catch (const eng::TableError& e) {
      result.problems.push_back({e.File(), e.Line(), e.Message()});
    } catch (const std::exception& e) { result.problems.push_back({file, 0, e.what()}); }
  }
  for (const auto& problem : result.problems) {
    LogW::Error("Load settings failed: {0}", problem.ToString());
  }
  return result;
}

std::filesystem::path SettingsManager::ConfigDir() {
  if (ConfigDirOverride()) { return *ConfigDirOverride(); }
  return eng::Paths::ContentPath() / "Config";
}

void SettingsManager::SetConfigDir(std::filesystem::path folder) { ConfigDirOverride() = std::move(folder); }

void SettingsManager::SetRootsSource(std::function<eng::ResourceRoots()> source) {
  RootsSource() = std::move(source);
}

// Destroys the row objects, so row pointers obtained before this call must not be used after it.
void SettingsManager::ClearAll() {
  for (ISettingsTable* table : SettingsList()) { table->Clear(); }
  ConfigDirOverride().reset();
}

}  // namespace game
