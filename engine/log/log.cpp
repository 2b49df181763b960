// The framework logger: one stdout console sink over spdlog, a level filter, and the engine's
// log event. Handlers are kept under a mutex but called outside it, so a handler may log,
// add or remove handlers, and several threads may log at once. A message allocates nothing once
// its thread's text buffer has grown: the handler list is an immutable snapshot replaced on
// change, so a dispatch takes a reference to it instead of copying it.
#include "engine/log/log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace eng::log {
namespace {

// Never destroyed, so code running in static destructors can still log.
template <class T>
union NoDestroy {
  T value;
  NoDestroy() : value() {}
  ~NoDestroy() {}
};

struct HandlerEntry {
  uint64_t token = 0;
  Handler fn;
  std::atomic<bool> removed{false};
};

struct State {
  State() {
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    logger = std::make_shared<spdlog::logger>("console", std::move(sink));
    logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    logger->set_level(spdlog::level::trace);  // filtering is ours, before sinks and handlers
    logger->flush_on(spdlog::level::trace);
  }
  std::shared_ptr<spdlog::logger> logger;
  std::atomic<int> level{static_cast<int>(Level::Info)};
  std::atomic<bool> console{true};
  std::mutex mutex;
  // Replaced, never changed in place, so a dispatch holding a snapshot may run while handlers
  // come and go.
  std::shared_ptr<const std::vector<std::shared_ptr<HandlerEntry>>> handlers =
      std::make_shared<const std::vector<std::shared_ptr<HandlerEntry>>>();
  uint64_t next_token = 0;
};

State& GetState() {
  static NoDestroy<State> state;
  return state.value;
}

// Depth of handler calls on this thread: a message logged from inside a handler reaches the
// console but not the handlers again, which would otherwise recurse without end.
thread_local int tl_dispatch_depth = 0;

// The text handed to the handlers, one per thread, keeping its capacity between messages. A
// message logged after the thread's buffer went (a static destructor on the main thread) uses
// a string of its own.
thread_local bool tl_text_gone = false;
struct TextBuffer {
  std::string text;
  ~TextBuffer() { tl_text_gone = true; }
};
thread_local TextBuffer tl_text;

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Trace:
      return spdlog::level::trace;
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warning:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
    case Level::Off:
      return spdlog::level::off;
  }
  return spdlog::level::info;
}

bool Enabled(State& s, Level level) {
  return level != Level::Off && static_cast<int>(level) >= s.level.load(std::memory_order_relaxed);
}

void Dispatch(State& s, const std::string& text, const std::string& stack, LogKind kind) {
  std::shared_ptr<const std::vector<std::shared_ptr<HandlerEntry>>> snapshot;
  {
    std::lock_guard lock(s.mutex);
    snapshot = s.handlers;
  }
  ++tl_dispatch_depth;
  for (const auto& entry : *snapshot) {
    if (entry->removed.load(std::memory_order_acquire)) { continue; }
    try {
      entry->fn(text, stack, kind);
    } catch (const std::exception& e) {
      if (s.console.load()) { s.logger->error("log handler {} threw: {}", entry->token, e.what()); }
    } catch (...) {
      if (s.console.load()) {
        s.logger->error("log handler {} threw a non-standard exception", entry->token);
      }
    }
  }
  --tl_dispatch_depth;
}

void Write(Level level, LogKind kind, std::string_view message, const std::string& stack) {
  State& s = GetState();
  if (!Enabled(s, level)) { return; }
  if (s.console.load(std::memory_order_relaxed)) {
    if (stack.empty()) {
      s.logger->log(ToSpd(level), "{}", message);
    } else {
      s.logger->log(ToSpd(level), "{}\n{}", message, stack);
    }
  }
  // A message logged by a handler reaches no handler, so only the outermost dispatch of a
  // thread fills its buffer and a handler's text is never overwritten under it.
  if (tl_dispatch_depth > 0) { return; }
  if (tl_text_gone) {
    Dispatch(s, std::string(message), stack, kind);
    return;
  }
  tl_text.text.assign(message);
  Dispatch(s, tl_text.text, stack, kind);
}

// "module(mangled+0x1f) [0x4005d4]" -> "demangled (module)"; other shapes are kept as they are.
std::string DescribeFrame(const char* symbol) {
  std::string line(symbol);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  const auto close = line.find(')', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) { return line; }
  std::string module = line.substr(0, open);
  if (const auto slash = module.rfind('/'); slash != std::string::npos) { module = module.substr(slash + 1); }
  const auto name_end = (plus != std::string::npos && plus < close) ? plus : close;
  std::string mangled = line.substr(open + 1, name_end - open - 1);
  if (mangled.empty()) {
    const auto bracket = line.find('[', close);
    return module + " " + (bracket == std::string::npos ? std::string() : line.substr(bracket));
  }
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : mangled;
  return name + " (" + module + ")";
}

// The excerpt starts at the frame whose return address is `anchor` (the caller of the public
// entry point), then skips extra frames; finding the anchor by address keeps the count right
// when sanitizers or optimisers add or fold frames. Without the anchor, fixed counting.
[[gnu::noinline]] std::string Capture(void* anchor, int skip_frames, int max_frames) {
  if (max_frames <= 0) { return {}; }
  constexpr int kLimit = 256;
  void* frames[kLimit];
  const int count = backtrace(frames, kLimit);
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (frames[i] == anchor) {
      first = i;
      break;
    }
  }
  // frames[0] is Capture, frames[1] the public entry point, frames[2] its caller
  if (first < 0) { first = std::min(count, 2); }
  first += std::max(skip_frames, 0) - 1;  // skip 1: start at the caller
  first = std::max(first, 0);
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::string out;
  if (!symbols) { return out; }
  for (int i = first; i < count && i < first + max_frames; ++i) {
    if (!out.empty()) { out += '\n'; }
    out += "  at " + DescribeFrame(symbols.get()[i]);
  }
  return out;
}

}  // namespace

void Trace(std::string_view message) { Write(Level::Trace, LogKind::Log, message, {}); }
void Debug(std::string_view message) { Write(Level::Debug, LogKind::Log, message, {}); }
void Info(std::string_view message) { Write(Level::Info, LogKind::Log, message, {}); }
void Warning(std::string_view message) { Write(Level::Warning, LogKind::Warning, message, {}); }
void Error(std::string_view message) { Write(Level::Error, LogKind::Error, message, {}); }

[[gnu::noinline]] void ErrorWithStack(std::string_view message, int skip_frames) {
  if (!Enabled(GetState(), Level::Error)) { return; }
  // skip_frames counts this function itself, so 1 starts the excerpt at our caller.
  Write(Level::Error, LogKind::Error, message, Capture(__builtin_return_address(0), skip_frames, 16));
  __asm__ volatile("" ::: "memory");  // keeps this frame: no tail call into Write
}

void ErrorWithStack(std::string_view message, std::string_view stack) {
  Write(Level::Error, LogKind::Error, message, std::string(stack));
}

void Exception(std::string_view message, std::string_view stack) {
  Write(Level::Error, LogKind::Exception, message, std::string(stack));
}

[[gnu::noinline]] std::string CaptureStack(int skip_frames, int max_frames) {
  std::string out = Capture(__builtin_return_address(0), skip_frames, max_frames);
  __asm__ volatile("" ::: "memory");  // keeps this frame: no tail call into Capture
  return out;
}

void SetLevel(Level level) { GetState().level.store(static_cast<int>(level)); }
Level GetLevel() { return static_cast<Level>(GetState().level.load()); }
void SetConsoleEnabled(bool enabled) { GetState().console.store(enabled); }

uint64_t AddHandler(Handler handler) {
  if (!handler) { return 0; }
  State& s = GetState();
  auto entry = std::make_shared<HandlerEntry>();
  entry->fn = std::move(handler);
  std::lock_guard lock(s.mutex);
  entry->token = ++s.next_token;
  auto next = std::make_shared<std::vector<std::shared_ptr<HandlerEntry>>>(*s.handlers);
  next->push_back(entry);
  s.handlers = std::move(next);
  return entry->token;
}

void RemoveHandler(uint64_t token) {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  const auto& current = *s.handlers;
  for (auto it = current.begin(); it != current.end(); ++it) {
    if ((*it)->token == token) {
      // A dispatch that already took the old snapshot skips it from now on.
      (*it)->removed.store(true, std::memory_order_release);
      auto next = std::make_shared<std::vector<std::shared_ptr<HandlerEntry>>>(current);
      next->erase(next->begin() + (it - current.begin()));
      s.handlers = std::move(next);
      return;
    }
  }
}

std::string ExceptionText(const std::exception_ptr& error) {
  if (!error) { return "no exception"; }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) { return e.what(); } catch (...) {
    return "unknown exception (not a std::exception)";
  }
}

}  // namespace eng::log
