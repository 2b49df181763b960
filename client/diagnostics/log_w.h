// The log front every module calls: leveled messages with {0}-style format strings, handed to
// the framework logger, plus two helpers that log the values flowing through a stream.
// A bad format string never throws out of a log call: the raw format is logged with a note.
#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/log/log.h"
#include "engine/rx/disposable.h"
#include "engine/rx/observable.h"

namespace game {

namespace detail {

std::string LogTypeName(const std::type_info& type);

template <class T, class = void>
struct HasToString : std::false_type {};
template <class T>
struct HasToString<T, std::void_t<decltype(std::string(std::declval<const T&>().ToString()))>>
    : std::true_type {};

// The text form of a value, as the stream helpers print it.
template <class T>
std::string LogValueText(const T& v) {
  if constexpr (std::is_same_v<T, eng::rx::Unit>) {
    return "()";
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_enum_v<T>) {
    return fmt::format("{}", static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (fmt::is_formattable<T>::value) {
    return fmt::format("{}", v);
  } else if constexpr (std::is_pointer_v<T>) {
    return fmt::format("{}", static_cast<const void*>(v));
  } else if constexpr (HasToString<T>::value) {
    return std::string(v.ToString());
  } else {
    return LogTypeName(typeid(T));
  }
}

// What goes to the formatter for one argument: the value itself when it can be formatted
// (so format specs such as {0:.2f} work), else its text form.
template <class T>
decltype(auto) LogArg(const T& v) {
  if constexpr (fmt::is_formattable<T>::value) {
    return (v);
  } else {
    return LogValueText(v);
  }
}

}  // namespace detail

class LogW {
 public:
  template <class... A>
  static void Info(std::string_view format, const A&... args) {
    Write(eng::log::Level::Info, format, args...);
  }
  template <class... A>
  static void Warning(std::string_view format, const A&... args) {
    Write(eng::log::Level::Warning, format, args...);
  }
  template <class... A>
  static void Debug(std::string_view format, const A&... args) {
    Write(eng::log::Level::Debug, format, args...);
  }
  template <class... A>
  static void Trace(std::string_view format, const A&... args) {
    Write(eng::log::Level::Trace, format, args...);
  }
  // Formats, then logs as an error with an excerpt of the caller's call stack.
  template <class... A>
  static void Error(std::string_view format, const A&... args) {
    if (!Enabled(eng::log::Level::Error)) { return; }
    eng::log::ErrorWithStack(Format(format, args...), 2);
  }
  // An error with a stack excerpt skip_frames above this call, or with a stack text at hand.
  static void LogErrorWithStack(std::string_view message, int skip_frames = 2);
  static void LogErrorWithStack(std::string_view message, std::string_view stack);

  // The message text: format filled from args ({0}, {1}, ...). Without arguments the format is
  // the text itself (braces in it are kept). A bad format gives the raw format with a note.
  template <class... A>
  static std::string Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      return std::string(format);
    } else {
      return VFormat(format, fmt::make_format_args(detail::LogArg(args)...));
    }
  }

  // Stream operator: each value is logged at info level with format ({0} = the value), then
  // passed on.
  template <class T>
  static eng::rx::Observable<T> Log(const eng::rx::Observable<T>& stream, std::string_view format) {
    return stream.Do([format = std::string(format)](const T& v) { Info(format, v); });
  }

  // Subscribes and logs "OnN: <name>  <value>" per value and "OnC: <name> Compelete" at the
  // end; an error is logged too. Returns the subscription.
  template <class T>
  static eng::rx::Disposable SubscribeToLog(const eng::rx::Observable<T>& stream, std::string_view name) {
    std::string n(name);
    return stream.Subscribe(
        [n](const T& v) { Info(std::string("OnN: ") + n + "  " + detail::LogValueText(v)); },
        [n](eng::rx::Error e) { LogStreamError(n, e); }, [n] { Info("OnC: {0} Compelete", n); });
  }

 private:
  static bool Enabled(eng::log::Level level) {
    return static_cast<int>(level) >= static_cast<int>(eng::log::GetLevel());
  }
  template <class... A>
  static void Write(eng::log::Level level, std::string_view format, const A&... args) {
    if (!Enabled(level)) { return; }
    Emit(level, Format(format, args...));
  }
  static void Emit(eng::log::Level level, const std::string& text);
  static std::string VFormat(std::string_view format, fmt::format_args args);
  static void LogStreamError(const std::string& name, const eng::rx::Error& error);
};

}  // namespace game
