// The settings tables' load as the game does it (the Config load message), for command-line
// tools: resources come from one content folder only.
#pragma once

#include <filesystem>
#include <string>

namespace game {

// Loads every settings table from content_root/Config through the resource layer. True on
// success; otherwise error (when given) receives the failure, naming the file and line. The
// resource roots are restored afterwards.
bool LoadConfigThroughResources(const std::filesystem::path& content_root, std::string* error);
// The same load from a folder of tables named anything: the folder is the one resource root
// and the tables sit at its top.
bool LoadConfigFolderThroughResources(const std::filesystem::path& config_dir, std::string* error);

}  // namespace game
