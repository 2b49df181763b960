// The settings tables' load through the resource roots.
#include "client/resources/res_load_msg_config.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "app_settings/app_settings.h"
#include "client/resources/res_assets.h"
#include "client/settings/settings_manager.h"
#include "engine/app/table_reader.h"
#include "engine/assets/asset_error.h"

namespace game {

namespace {

// Rows the game reads without checking; a table without them is unusable.
bool HasRequiredRows(const ISettingsTable* table, int* missing_key) {
  if (table == &AppSettings::GlobalSettings::Shared() && AppSettings::GlobalSettings::Get(1) == nullptr) {
    *missing_key = 1;
    return false;
  }
  if (table == &AppSettings::GlobalSelfSettings::Shared() &&
      AppSettings::GlobalSelfSettings::Get(1) == nullptr) {
    *missing_key = 1;
    return false;
  }
  return true;
}

// Loads one table; the failure text names the file (and the line when there is one).
std::string LoadTable(ISettingsTable* table) {
  if (table->FilePaths().empty()) { return std::string(table->Name()) + ": the table names no file"; }
  const std::string relative = ResLoadMsgConfig::TableFolder() + table->FilePaths()[0];
  std::filesystem::path file;
  try {
    const auto found = ResAssets::Inst()->Roots().Find(relative);
    if (!found) {
      return eng::ResourceRoots::NotFoundMessage(ResAssets::Inst()->Roots().SearchOrder(), relative);
    }
    file = *found;
    // The table's other files, if any, sit beside its first one.
    SettingsManager::SetConfigDir(file.parent_path());
    if (file.filename() != table->FilePaths()[0] && table->FilePaths().size() == 1) {
      // The roots' path mapper chose a copy under another name (an updated file): read that one.
      std::ifstream in(file, std::ios::binary);
      if (!in) { return file.string() + ": cannot be read"; }
      const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      table->ReloadAllWithString(content);
    } else {
      table->ReloadAll();
    }
  } catch (const eng::TableError& e) { return e.what(); } catch (const std::exception& e) {
    return (file.empty() ? relative : file.string()) + ": " + e.what();
  }
  if (table->Count() == 0) { return file.string() + ": the table has no rows"; }
  int missing_key = 0;
  if (!HasRequiredRows(table, &missing_key)) {
    return file.string() + ": row " + std::to_string(missing_key) + " is missing (the game always reads it)";
  }
  return {};
}

}  // namespace

std::string& ResLoadMsgConfig::TableFolder() {
  static std::string folder = "Config/";
  return folder;
}

void ResLoadMsgConfig::StartLoad() {
  const std::string url = URL_;
  for (ISettingsTable* table : SettingsManager::SettingsList()) {
    URL_ = std::string(table->Name());
    std::string error = LoadTable(table);
    if (!error.empty()) {
      FailLoad(std::move(error));
      return;
    }
  }
  URL_ = url;  // a success answers under the name it was asked for
  OnLoadComplete(true, {});
}

void ResLoadMsgConfig::OnLoadComplete(bool isOk, ResObject /*res*/) {
  const auto self = shared_from_this();
  if (!FinishOnce()) { return; }
  CallRequesters(isOk);
}

}  // namespace game
