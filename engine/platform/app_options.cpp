// The process-wide application record (see app_options.h).
#include "engine/platform/app_options.h"

namespace eng {

namespace {
// Keeps one process-wide record, which Set changes field by field and Current hands out by
// reference, so a later Set shows through references already held.
AppOptions& Record() {
  static AppOptions record;
  return record;
}

// Both kinds of slash are refused so that the name stays a single path component.
bool IsPlainFolderName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") { return false; }
  return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

const AppOptions& AppOptions::Current() { return Record(); }

std::string AppOptions::Set(const AppOptions& options) {
  AppOptions& r = Record();
  std::string refused;
  const auto refuse = [&refused](const std::string& what) {
    refused += (refused.empty() ? "" : "; ") + what;
  };
  if (IsPlainFolderName(options.name)) {
    r.name = options.name;
  } else {
    refuse("name '" + options.name + "' is not a plain folder name");
  }
  r.title = options.title;
  r.user_agent = options.user_agent;
  // Width and height are taken or kept as a pair: 1920 x 0 changes neither, so the two never mix
  // old and new.
  if (options.design_width > 0 && options.design_height > 0) {
    r.design_width = options.design_width;
    r.design_height = options.design_height;
  } else {
    refuse("design size " + std::to_string(options.design_width) + " x " +
           std::to_string(options.design_height) + " is not positive");
  }
  return refused;
}

}  // namespace eng
