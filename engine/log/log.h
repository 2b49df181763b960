// The framework logger (over spdlog) and the engine's log event.
// Every message, from any thread, reaches the console sink and raises the log event;
// handlers get the text, a stack trace (for errors) and the kind.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace eng::log {

enum class Level { Trace, Debug, Info, Warning, Error, Off };
enum class LogKind { Log, Warning, Error, Assert, Exception };

void Trace(std::string_view message);
void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// Error with an excerpt of the caller's call stack, skip_frames frames above this call.
void ErrorWithStack(std::string_view message, int skip_frames = 1);
// Error with a stack text the caller already has.
void ErrorWithStack(std::string_view message, std::string_view stack);
// An exception caught at an engine boundary: kind Exception, with its stack text.
void Exception(std::string_view message, std::string_view stack = {});

// The current call stack as text, one frame per line ("  at name (module)"), skipping
// skip_frames innermost frames (1: start at the caller). Functions with internal linkage
// have no exported name and show as "module [address]".
std::string CaptureStack(int skip_frames = 1, int max_frames = 16);
// The text of a caught exception: what() of a std::exception, else a fixed phrase.
std::string ExceptionText(const std::exception_ptr& error);

// Messages below the level are dropped before any sink or handler sees them.
void SetLevel(Level level);
Level GetLevel();
// Console output on (stdout) or off (tests that check the log through a handler).
void SetConsoleEnabled(bool enabled);

// The engine log event. Handlers may be called on any thread, concurrently.
using Handler = std::function<void(const std::string& text, const std::string& stack, LogKind kind)>;
uint64_t AddHandler(Handler handler);
void RemoveHandler(uint64_t token);

}  // namespace eng::log
