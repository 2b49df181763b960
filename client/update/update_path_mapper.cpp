// The update's path mapper (see update_path_mapper.h).
#include "client/update/update_path_mapper.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include "client/update/update_files.h"
#include "client/update/version_def.h"
#include "client/update/version_runtime.h"
#include "engine/assets/resource_roots.h"
#include "engine/platform/paths.h"

namespace game {

namespace {

using Map = std::unordered_map<std::string, std::filesystem::path>;
// Redirects asset lookups to downloaded copies. Installing builds a map from the client index,
// publishes it under g_mutex, and gives the asset layer a lambda that takes its own shared pointer
// for each lookup, so a map replaced meanwhile lives until that lookup ends.
std::mutex g_mutex;
std::shared_ptr<const Map> g_map;

}  // namespace

void InstallUpdatePathMapper() {
  auto map = std::make_shared<Map>();
  VersionRuntime* runtime = VersionRuntime::Inst();
  runtime->LoadResIndex();
  std::error_code ec;
  for (const auto& [file, md5] : runtime->dictMD5) {
    if (md5.empty() ||
        !update_files::IsSafeRelativePath(VersionDef::InsertMD5ToFilename(file, md5), nullptr)) {
      continue;
    }
    std::filesystem::path copy =
        eng::Paths::PersistentDataPath() / VersionDef::InsertMD5ToFilename(file, md5);
    // An entry gets mapped only when its copy is on disk; a file still served from the shipped
    // folder stays out and its lookup yields nullopt.
    if (std::filesystem::is_regular_file(copy, ec)) { (*map)[file] = std::move(copy); }
  }
  {
    // The map is filled before this point, so the lock covers just the pointer swap.
    std::lock_guard lock(g_mutex);
    g_map = std::move(map);
  }
  eng::ResourceRoots::SetPathMapper(
      [](const std::string& normalized) -> std::optional<std::filesystem::path> {
        std::shared_ptr<const Map> current;
        {
          std::lock_guard lock(g_mutex);
          current = g_map;
        }
        if (!current) { return std::nullopt; }
        const auto it = current->find(normalized);
        if (it == current->end()) { return std::nullopt; }
        return it->second;
      });
}

void RemoveUpdatePathMapper() {
  // Unset the mapper first; a lookup still running then finds a null map and answers nullopt.
  eng::ResourceRoots::SetPathMapper(nullptr);
  std::lock_guard lock(g_mutex);
  g_map.reset();
}

size_t UpdatePathMapperSize() {
  std::lock_guard lock(g_mutex);
  return g_map ? g_map->size() : 0;
}

}  // namespace game
