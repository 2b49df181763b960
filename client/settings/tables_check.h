// The content check of the settings tables: cell types, duplicate keys, references between
// tables, array lengths the battle relies on, the rows the game always reads and the content
// files the tables name. Reads the files directly; the loaded tables are not touched.
#pragma once

#include <filesystem>
#include <ostream>

namespace game {

// Checks every table file in config_dir and writes one line per problem, "file:line: message"
// ("file: message" when the whole file is concerned), then a summary line.
// Every name a table holds (prefabs, clips, sounds) must name a file of the content under
// content_root (by default eng::Paths::ContentPath()), in the folder the game loads it from.
// Returns 0 when there is no problem, 1 otherwise.
int RunTablesCheck(const std::filesystem::path& config_dir, std::ostream& out);
int RunTablesCheck(const std::filesystem::path& config_dir, const std::filesystem::path& content_root,
                   std::ostream& out);

}  // namespace game
