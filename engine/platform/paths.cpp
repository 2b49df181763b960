// Resource folder defaults and the process-wide current values.
#include "engine/platform/paths.h"

#include <cstdlib>

#include "engine/platform/app_options.h"

namespace eng {

namespace {
// Works out the two resource folders on first use and holds them for the process. Each default is
// computed once, when its static is first touched, so an application name set after that no longer
// moves the persistent folder. The setters replace the held path.
std::filesystem::path& Persistent() {
  static std::filesystem::path path = Paths::DefaultPersistentDataPath();
  return path;
}
std::filesystem::path& Content() {
  static std::filesystem::path path = Paths::DefaultContentPath();
  return path;
}
}  // namespace

std::filesystem::path Paths::DefaultPersistentDataPath() {
  const std::string& name = AppOptions::Current().name;
  // A variable set to nothing counts as unset; otherwise the path would become relative.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / name;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / name;
  }
  return std::filesystem::current_path() / (name + "-data");
}

std::filesystem::path Paths::DefaultContentPath() {
#ifdef PARAPET_SOURCE_CONTENT_DIR
  std::filesystem::path built_from(PARAPET_SOURCE_CONTENT_DIR);
  std::error_code ec;
  // With the error code, a failed check falls through to ./content instead of throwing.
  if (std::filesystem::is_directory(built_from, ec)) { return built_from; }
#endif
  return std::filesystem::current_path() / "content";
}

const std::filesystem::path& Paths::PersistentDataPath() { return Persistent(); }
const std::filesystem::path& Paths::ContentPath() { return Content(); }

void Paths::SetPersistentDataPath(const std::filesystem::path& path) {
  // Runs before the assignment, so a throw leaves the previous path in force.
  std::filesystem::create_directories(path);
  Persistent() = path;
}

void Paths::SetContentPath(const std::filesystem::path& path) { Content() = path; }

}  // namespace eng
