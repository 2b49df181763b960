// The content check of the settings tables: cell types, duplicate keys, references between
// tables, array lengths the battle relies on and the rows the game always reads. Reads the
// files directly; the loaded tables are not touched.
#pragma once

#include <filesystem>
#include <ostream>

namespace game {

// Checks every table file in config_dir and writes one line per problem, "file:line: message"
// ("file: message" when the whole file is concerned), then a summary line.
// Returns 0 when there is no problem, 1 otherwise.
int RunTablesCheck(const std::filesystem::path& config_dir, std::ostream& out);

}  // namespace game
