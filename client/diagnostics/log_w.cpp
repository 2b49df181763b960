// The log front's non-template half: level dispatch to the framework logger and formatting
// that turns a bad format string into a logged note instead of an exception.
#include "client/diagnostics/log_w.h"

#include <exception>

#include "client/diagnostics/type_name.h"

namespace game {

namespace detail {
std::string LogTypeName(const std::type_info& type) { return MsgTypeName(type); }
}  // namespace detail

void LogW::LogErrorWithStack(std::string_view message, int skip_frames) {
  eng::log::ErrorWithStack(message, skip_frames);
}

void LogW::LogErrorWithStack(std::string_view message, std::string_view stack) {
  eng::log::ErrorWithStack(message, stack);
}

void LogW::Emit(eng::log::Level level, const std::string& text) {
  switch (level) {
    case eng::log::Level::Trace:
      eng::log::Trace(text);
      break;
    case eng::log::Level::Debug:
      eng::log::Debug(text);
      break;
    case eng::log::Level::Info:
      eng::log::Info(text);
      break;
    case eng::log::Level::Warning:
      eng::log::Warning(text);
      break;
    case eng::log::Level::Error:
      eng::log::Error(text);
      break;
    case eng::log::Level::Off:
      break;
  }
}

std::string LogW::VFormat(std::string_view format, fmt::format_args args) {
  try {
    return fmt::vformat(fmt::string_view(format.data(), format.size()), args);
  } catch (const std::exception& e) {
    // A log call must not fail: keep the raw format so the line still says something.
    return std::string(format) + " [bad log format: " + e.what() + "]";
  }
}

void LogW::LogStreamError(const std::string& name, const eng::rx::Error& error) {
  Error("OnE: {0}  {1}", name, eng::log::ExceptionText(error));
}

}  // namespace game
