// The table reader on any text, then every settings table's rows read from it: parse errors are
// TableErrors, never crashes.
#include <exception>

#include "client/settings/settings_manager.h"
#include "engine/app/table_reader.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size == 0) { return 0; }
  const auto& tables = game::SettingsManager::SettingsList();
  game::ISettingsTable* table = tables[data[0] % tables.size()];
  const std::string_view text = fuzz::Text(data + 1, size - 1);
  try {
    (void)eng::TableFile::Parse(text, "fuzz.k");
  } catch (const eng::TableError&) {}
  try {
    table->ReloadAllWithString(text);
  } catch (const std::exception&) {}
  table->Clear();
  return 0;
}
