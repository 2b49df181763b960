// The non-template parts of streams: error texts and the log lines for misuse.
#include "engine/rx/observable.h"

#include "engine/log/log.h"

namespace eng::rx {

std::string ErrorText(const Error& error) {
  if (!error) { return "unknown error (empty error value)"; }
  return log::ExceptionText(error);
}

namespace detail {

void LogUnhandledError(const Error& error) { log::Error("rx: unhandled stream error: " + ErrorText(error)); }

void LogNullSubscribe() { log::Error("rx: Subscribe on a null stream; nothing will arrive"); }

Error NoEngineError(const char* what) {
  return std::make_exception_ptr(
      std::logic_error(std::string(what) + " needs a running engine, and there is none"));
}

}  // namespace detail

}  // namespace eng::rx
