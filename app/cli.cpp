// The parapet command line: parses options, sets up folders and logging, boots the engine and
// the client, and runs frames. CLI11 is included here only (it is slow to compile).
#include "app/cli.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/app_options.h"
#include "app/autoplay_run.h"
#include "app/debug_log_setup.h"
#include "app/desktop_output.h"
#include "app/events_command.h"
#include "app/net_command.h"
#include "app/scenes.h"
#include "app/update_command.h"
#include "client/core/singleton.h"
#include "client/game/game.h"
#include "client/game/game_manager.h"
#include "client/lua/lua_tools.h"
#include "client/resources/load_config.h"
#include "client/settings/tables_check.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/drivers/null/null_debug_gui.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/drivers/openal/openal_audio_device.h"
#include "engine/log/log.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/servers/display_server.h"

namespace parapet {

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int /*sig*/) { g_interrupted = true; }

struct Options {
  bool headless = false;
  int64_t frames = -1;  // -1: until quit
  uint64_t seed = 1;
  std::string data_dir;
  std::string content_dir;
  std::string log_level = "info";
  std::string screenshot;         // PNG path: render offscreen, write the last frame
  bool debug_overlay = false;     // shown from the first frame (F1 toggles it in a window)
  bool debug_log = false;         // the on-screen log from the first frame (F2 toggles it in a window)
  int64_t screenshot_frame = -1;  // >= 1: write the screenshot after this frame of the run instead
  std::string audio = "auto";     // auto, virtual or openal
  bool autoplay = false;          // the bot plays `battles` battles, then the run ends
  AutoPlayOptions autoplayOptions;
  std::vector<std::string> sets;      // --set KEY=VALUE, over the settings file
  std::string update_root;            // --update-root: shorthand for --set update.root=URL
  std::string scene = kDefaultScene;  // the scene the run starts on
  bool no_events = false;             // the player's opt-out: services.backend = off
};

constexpr const char* kSettingsFile = "settings.ini";

// The configured values of this run: the settings file of the persistent folder, then every
// --set over it. Problems are logged (a malformed line names the file and line); a --set
// that is not an assignment stops the run, since the user asked for it on this command line.
bool LoadSettings(const Options& opts) {
  eng::ConfigStore& store = eng::ConfigStore::Process();
  eng::ConfigStore::SetProblemHandler([](const std::string& text) { eng::log::Warning(text); });
  std::vector<std::string> errors;
  store.LoadFile(eng::Paths::PersistentDataPath() / kSettingsFile, &errors);
  for (const std::string& error : errors) { eng::log::Warning("settings file: " + error); }
  for (const std::string& assignment : opts.sets) {
    std::string error;
    if (!store.SetAssignment(assignment, &error)) {
      std::cerr << "parapet: --set " << assignment << ": " << error << "\n";
      return false;
    }
  }
  if (!opts.update_root.empty()) { store.Set("update.root", opts.update_root); }
  if (opts.no_events) { store.Set("services.backend", "off"); }
  return true;
}

// The persistent folder (--data-dir or the default); false, said on stderr, when unusable.
bool SetUpDataFolder(const Options& opts) {
  try {
    eng::Paths::SetPersistentDataPath(opts.data_dir.empty() ? eng::Paths::DefaultPersistentDataPath()
                                                            : std::filesystem::path(opts.data_dir));
  } catch (const std::exception& e) {
    std::cerr << "parapet: cannot use the data folder: " << e.what() << "\n";
    return false;
  }
  return true;
}

// The audio device every engine starts with. "auto" plays real sound in a window and keeps
// headless and screenshot runs on the virtual device (same timing, no sound card needed).
// A real device that cannot open falls back to the virtual one with a warning.
void SelectAudioDevice(const std::string& choice, bool windowed) {
  const bool real = choice == "openal" || (choice == "auto" && windowed);
  eng::AudioSystem::SetDefaultDeviceFactory([real]() -> std::unique_ptr<eng::AudioDevice> {
    if (real) {
      try {
        return std::make_unique<eng::OpenALAudioDevice>();
      } catch (const std::exception& e) {
        eng::log::Warning(std::string("no sound output, playing silently: ") + e.what());
      }
    }
    return std::make_unique<eng::VirtualAudioDevice>();
  });
}

eng::log::Level ParseLevel(const std::string& text) {
  if (text == "trace") { return eng::log::Level::Trace; }
  if (text == "debug") { return eng::log::Level::Debug; }
  if (text == "warning") { return eng::log::Level::Warning; }
  if (text == "error") { return eng::log::Level::Error; }
  if (text == "off") { return eng::log::Level::Off; }
  return eng::log::Level::Info;
}

// What every run that boots modules needs first, in order: the log level, the data folder, the
// configured values (read from that folder) and the content folder. False: stop with exit 2.
bool SetUpRun(const Options& opts) {
  eng::log::SetLevel(ParseLevel(opts.log_level));
  if (!SetUpDataFolder(opts) || !LoadSettings(opts)) { return false; }
  if (!opts.content_dir.empty()) { eng::Paths::SetContentPath(opts.content_dir); }
  return true;
}

// Headless and screenshot runs use the manual clock (every frame exactly 1/60 s, as fast as
// the machine goes); a run without --headless paces frames on the real clock until it is
// stopped, in a window when a display exists.
int Run(const Options& opts) {
  if (!SetUpRun(opts)) { return 2; }
  const bool screenshot = !opts.screenshot.empty();
  const std::filesystem::path screenshot_folder = std::filesystem::path(opts.screenshot).parent_path();
  if (screenshot && !screenshot_folder.empty() && !std::filesystem::is_directory(screenshot_folder)) {
    std::cerr << "parapet: cannot write the screenshot " << opts.screenshot << ": folder "
              << screenshot_folder.string() << " does not exist\n";
    return 2;
  }

  eng::EngineOptions engine_options;
  engine_options.manual_clock = opts.headless || screenshot;
  engine_options.seed = opts.seed;
  eng::Engine engine(engine_options);
  StartDebugLog();
  std::unique_ptr<DesktopOutput> output;
  try {
    if (screenshot) {
      output = std::make_unique<DesktopOutput>(DesktopOutput::Mode::Offscreen);
    } else if (!opts.headless && eng::EnvironmentHasDisplay()) {
      output = std::make_unique<DesktopOutput>(DesktopOutput::Mode::Window);
    } else if (!opts.headless) {
      eng::log::Warning("no display found: running without a window");
    }
  } catch (const std::exception& e) {
    if (screenshot) {
      std::cerr << "parapet: cannot render offscreen: " << e.what() << "\n";
      return 1;
    }
    eng::log::Warning(std::string("cannot open the window, running without one: ") + e.what());
  }

  SelectAudioDevice(opts.audio, output != nullptr && !screenshot);
  // The overlay is always ready in a window (hidden until F1); offscreen only when asked.
  if (output && (!screenshot || opts.debug_overlay)) {
    try {
      output->EnableDebugOverlay(opts.debug_overlay, [] {
        const game::IState* state = game::GameManager::Inst()->StateCurrent();
        return state != nullptr ? state->ToString() : std::string();
      });
    } catch (const std::exception& e) { eng::log::Warning(std::string("no debug overlay: ") + e.what()); }
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  // Without a window the test screens' GUI is the headless one (drawn every frame, never pressed).
  eng::NullDebugGui headless_gui;
  if (!output) { headless_gui.ConnectTo(engine); }
  if (!StartFirstScene(opts.scene)) {
    StopDebugLog();
    return 2;
  }
  InstallDebugLogPanel(opts.debug_log);

  const auto frame_length = std::chrono::microseconds(16667);
  auto next_frame = std::chrono::steady_clock::now();
  const std::function<void()> run_frame = [&] {
    if (g_interrupted) { engine.Quit(); }
    if (engine.QuitRequested()) { return; }
    if (output) { output->BeginFrame(engine); }
    engine.RunFrame();
    if (output) { output->EndFrame(); }
    if (!engine_options.manual_clock) {
      next_frame += frame_length;
      std::this_thread::sleep_until(next_frame);
    }
  };
  // The screenshot at a given frame is written as soon as that frame is drawn (before the next
  // one clears it); the run itself goes on as asked.
  int64_t frames_run = 0;
  bool screenshot_taken = false;
  int status = 0;
  const auto save_screenshot = [&] {
    screenshot_taken = true;
    try {
      output->SaveScreenshot(opts.screenshot);
      eng::log::Info("screenshot written to " + opts.screenshot);
    } catch (const std::exception& e) {
      std::cerr << "parapet: " << e.what() << "\n";
      status = 1;
    }
  };
  const std::function<void()> counted_frame = [&] {
    if (engine.QuitRequested()) { return; }
    run_frame();
    ++frames_run;
    if (screenshot && frames_run == opts.screenshot_frame) { save_screenshot(); }
  };
  if (opts.autoplay) {
    status = RunAutoPlay(engine, counted_frame, opts.autoplayOptions, std::cout, std::cerr);
  } else {
    const int64_t last =
        screenshot && opts.frames < 0 ? std::max<int64_t>(1, opts.screenshot_frame) : opts.frames;
    for (int64_t frame = 0; (last < 0 || frame < last) && !engine.QuitRequested(); ++frame) {
      counted_frame();
    }
  }
  if (screenshot && !screenshot_taken) {
    if (opts.screenshot_frame > 0) {
      std::cerr << "parapet: no screenshot written: the run ended after " << frames_run
                << " frames, before --screenshot-frame " << opts.screenshot_frame << "\n";
      status = 1;
    } else {
      save_screenshot();
    }
  }
  if (!engine.QuitRequested()) { engine.Quit(); }
  headless_gui.Disconnect();
  engine.world().FlushDestroyed();
  game::SingletonRegistry::DestroyAll();
  StopDebugLog();
  return status;
}

// The tables check: first the load the client's start-up does (the Config load of the resource
// layer, which logs a "Reload settings" line per table), then the checker's cross-table rules.
int CheckTables(const std::filesystem::path& config_dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(config_dir, ec)) {
    std::cout << config_dir.string() << ": not a folder\n";
    return 1;
  }
  // The folder is loaded as a resource root of its own, whatever it is named.
  std::string error;
  const bool loaded = game::LoadConfigFolderThroughResources(config_dir, &error);
  const int status = game::RunTablesCheck(config_dir, std::cout);
  if (!loaded) {
    // The checker names every problem it knows; a load failure it did not see is said here.
    if (status == 0) { std::cout << "the start-up load failed: " << error << "\n"; }
    return 1;
  }
  return status;
}

struct LuaRunOptions {
  std::string target;  // the script file, or with --check the folder
  std::vector<std::string> args;
  int64_t maxFrames = 36000;
};

// `parapet lua FILE [ARGS]`: the client boots headless on the manual clock (a throwaway data
// folder unless --data-dir says otherwise, so the player's save is left alone), the settings
// load as for a game run (--set too), the script runs, and a function it returns runs as a
// task, one step per frame, until it ends.
int RunLuaScript(const Options& opts, const LuaRunOptions& lua_opts) {
  std::error_code ec;
  std::filesystem::path temp_data;
  Options run_opts = opts;
  if (opts.data_dir.empty()) {
    temp_data = std::filesystem::temp_directory_path() / ("parapet-lua-" + std::to_string(::getpid()));
    std::filesystem::remove_all(temp_data, ec);
    run_opts.data_dir = temp_data.string();
  }
  if (!SetUpRun(run_opts)) { return 2; }
  eng::EngineOptions engine_options;
  engine_options.manual_clock = true;
  eng::Engine engine(engine_options);
  SelectAudioDevice("virtual", false);
  game::BootClient();
  int status = 1;
  {
    game::LuaScriptRun run;
    if (run.Start(lua_opts.target, lua_opts.args)) {
      for (int64_t frame = 0; frame < lua_opts.maxFrames && !run.Done() && !engine.QuitRequested(); ++frame) {
        engine.RunFrame();
      }
      if (!run.Done()) {
        std::cerr << "parapet: the script's task did not end within " << lua_opts.maxFrames << " frames\n";
      } else {
        status = run.ExitStatus();
      }
    }
  }
  if (!engine.QuitRequested()) { engine.Quit(); }
  engine.world().FlushDestroyed();
  game::SingletonRegistry::DestroyAll();
  if (!temp_data.empty()) { std::filesystem::remove_all(temp_data, ec); }
  return status;
}

}  // namespace

int RunMain(int argc, char** argv) {
  UseGameAppOptions();  // before anything asks for a folder, the screen or the log
  CLI::App app{"Parapet: a portrait 3D cover shooter. One finger raises the character from cover and fires."};
  Options opts;
  app.add_flag("--headless", opts.headless, "Run without a window on the manual clock (1/60 s per frame)");
  app.add_option("--frames", opts.frames, "Stop after this many frames (default: run until closed)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--seed", opts.seed, "Seed of the engine's random generator, so a run repeats");
  app.add_option("--data-dir", opts.data_dir,
                 "Persistent folder for saves, downloads and logs (default: $XDG_DATA_HOME/parapet)");
  app.add_option("--content-dir", opts.content_dir,
                 "Shipped content folder (default: the source tree's content/)");
  app.add_option("--screenshot", opts.screenshot,
                 "Render offscreen on the manual clock and write the last frame to this PNG file "
                 "(one frame unless --frames says more)");
  app.add_option("--screenshot-frame", opts.screenshot_frame,
                 "With --screenshot: write frame N of the run (counted from 1, --autoplay included) instead "
                 "of the last; fails when the run ends before it")
      ->check(CLI::PositiveNumber)
      ->needs("--screenshot");
  app.add_flag("--debug-overlay", opts.debug_overlay,
               "Show the debug overlay (frames per second, frame time, draw calls, game state, last log "
               "lines) from the first frame, screenshots included; F1 toggles it in a window");
  app.add_flag("--debug-log", opts.debug_log,
               "Show the on-screen log (the log lines, level toggles, Upload) from the first frame, "
               "screenshots included; F2 toggles it in a window");
  app.add_option("--audio", opts.audio,
                 "Sound output: auto (real sound in a window, virtual otherwise), virtual or openal")
      ->check(CLI::IsMember({"auto", "virtual", "openal"}));
  CLI::Option* frames_option = app.get_option("--frames");
  CLI::Option* autoplay_option = app.add_flag(
      "--autoplay", opts.autoplay,
      "Let the bot play from the lobby: next stage after each battle, back to the lobby every fifth; "
      "prints a line per battle and exits 0 when every battle ended");
  // An auto-play run ends with its battles (--battles, --battle-frames), not at a frame count.
  frames_option->excludes(autoplay_option);
  app.add_option("--battles", opts.autoplayOptions.battles,
                 "Battles the bot plays with --autoplay (default 1)")
      ->check(CLI::PositiveNumber);
  app.add_option("--battle-frames", opts.autoplayOptions.battleFrames,
                 "Frames a battle may last with --autoplay before the run fails (default 36000, 10 minutes)")
      ->check(CLI::PositiveNumber);
  app.add_flag("--report-memory", opts.autoplayOptions.reportMemory,
               "With --autoplay: add the process's resident set size to each battle's line")
      ->needs("--autoplay");
  app.add_option("--log-level", opts.log_level, "trace, debug, info, warning, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warning", "error", "off"}));
  app.add_option("--set", opts.sets,
                 "KEY=VALUE: a configured value for this run, over the data folder's settings.ini "
                 "(repeatable; docs/settings.md lists the keys)");
  app.add_option("--update-root", opts.update_root,
                 "Base URL of the update server for this run (https, or http on a loopback address); "
                 "shorthand for --set update.root=URL");
  app.add_option("--scene", opts.scene,
                 "Start on this scene: Game (default), VersionTest (the update test screen) or NetTest (the "
                 "network test screen)");
  app.add_flag("--no-events", opts.no_events,
               "Keep and send no analytics, attribution or ads events (the player's opt-out; same as "
               "--set services.backend=off)");
  // Global options also work after a subcommand (`parapet tables --check --content-dir D`).
  app.fallthrough();

  // `parapet tables --check [DIR]`: the designers' check of the settings tables.
  CLI::App* tables = app.add_subcommand("tables", "Settings tables tools");
  bool check = false;
  std::string tables_dir;
  tables->add_flag("--check", check, "Check every table: types, duplicate keys, references, array lengths");
  tables->add_option("dir", tables_dir, "Folder of the .k tables (default: the shipped content's Config/)");

  // `parapet lua FILE [ARGS]` runs a script; `parapet lua --check [DIR]` compiles every script.
  CLI::App* lua =
      app.add_subcommand("lua", "Lua scripts: run one against a headless client, or check them all");
  bool lua_check = false;
  LuaRunOptions lua_opts;
  lua->add_flag("--check", lua_check,
                "Compile every .lua file under DIR (default: the shipped content folder) and report "
                "syntax errors as file:line: message");
  lua->add_option("--max-frames", lua_opts.maxFrames,
                  "Frames a task the script returns may run (default 36000)")
      ->check(CLI::PositiveNumber);
  lua->add_option("target", lua_opts.target, "The script to run, or with --check the folder to check");
  lua->add_option("args", lua_opts.args,
                  "Arguments for the script (its arg table); put -- before any starting with -");

  // `parapet net --connect HOST:PORT [--send HEX]... [--seconds N]`: the socket client by hand.
  CLI::App* net = app.add_subcommand("net", "Connect to a game server, send bytes, print what arrives");
  NetCommandOptions net_options;
  net->add_option("--connect", net_options.connect, "HOST:PORT of the game server")->required();
  net->add_option("--send", net_options.sends, "Hex bytes to send once connected, as given (repeatable)");
  net->add_option("--seconds", net_options.seconds, "How long to listen once connected (default 3)")
      ->check(CLI::NonNegativeNumber);

  // `parapet update --check|--apply`: the hot update from the command line.
  CLI::App* update = app.add_subcommand("update", "Check the update server and download changed resources");
  UpdateCommandOptions update_options;
  update->add_flag("--check", update_options.check,
                   "Print the verdict, the notice and the files that differ");
  update->add_flag("--apply", update_options.apply,
                   "Check, then download the files that differ (progress on a terminal)");

  // `parapet events [FILE]`: the local event file as a table.
  CLI::App* events =
      app.add_subcommand("events", "Print the local event file (time, service, event, parameters)");
  std::string events_file;
  events->add_option("file", events_file, "Event file (default: events.jsonl of the data folder)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) { return app.exit(e); }
  if (net->parsed()) {
    if (!SetUpRun(opts)) { return 2; }
    return RunNetCommand(net_options, std::cout, std::cerr);
  }
  if (tables->parsed()) {
    if (!check) {
      std::cout << tables->help();
      return 2;
    }
    if (!opts.content_dir.empty()) { eng::Paths::SetContentPath(opts.content_dir); }
    const std::filesystem::path dir =
        tables_dir.empty() ? eng::Paths::ContentPath() / "Config" : std::filesystem::path(tables_dir);
    return CheckTables(dir);
  }
  if (lua->parsed()) {
    if (!opts.content_dir.empty()) { eng::Paths::SetContentPath(opts.content_dir); }
    if (lua_check) {
      const std::filesystem::path dir =
          lua_opts.target.empty() ? eng::Paths::ContentPath() : std::filesystem::path(lua_opts.target);
      return game::CheckLuaScripts(dir, std::cout);
    }
    if (lua_opts.target.empty()) {
      std::cout << lua->help();
      return 2;
    }
    return RunLuaScript(opts, lua_opts);
  }
  if (update->parsed()) {
    if (!update_options.check && !update_options.apply) {
      std::cout << update->help();
      return 2;
    }
    if (!SetUpRun(opts)) { return 2; }
    return RunUpdateCommand(update_options, std::cout, std::cerr);
  }
  if (events->parsed()) {
    if (events_file.empty() && !SetUpDataFolder(opts)) { return 2; }
    return RunEventsCommand(events_file, std::cout, std::cerr);
  }
  return Run(opts);
}

}  // namespace parapet
