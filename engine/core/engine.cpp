// The frame loop: time, input, fixed steps, updates, hooks and the end-of-frame flush, plus
// application pause and quit. Engines form a stack of current engines, so a test's engine
// can live beside (and after) another one.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/hook_call.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"

namespace eng {

namespace {

std::vector<Engine*>& LiveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}

// Accumulated time within this fraction of a whole step counts as the whole step, so a frame
// that is one step long (the manual clock) always yields exactly one step despite rounding.
constexpr double kStepEpsilon = 1e-4;

}  // namespace

// [SECTION] handles resolve through the current engine

GameObject* ResolveObject(ObjectId id) {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->world().Resolve(id) : nullptr;
}

Component* ResolveComponent(ObjectId owner, Component* ptr, uint64_t serial) {
  GameObject* obj = ResolveObject(owner);
  if (obj == nullptr) { return nullptr; }
  for (const auto& c : obj->components()) {
    if (c->Serial() == serial && (ptr == nullptr || c.get() == ptr)) { return c.get(); }
  }
  return nullptr;
}

// [SECTION] engine

Engine::Engine(EngineOptions options)
    : options_(options),
      clock_(options.manual_clock ? std::unique_ptr<Clock>(std::make_unique<ManualClock>())
                                  : MakeRealClock()),
      world_(std::make_unique<World>()),
      random_(options.seed) {
  const AppOptions& app = AppOptions::Current();
  if (options_.screen_width == 0 && options_.screen_height == 0) {
    options_.screen_width = app.design_width;
    options_.screen_height = app.design_height;
  } else if (options_.screen_width <= 0 || options_.screen_height <= 0) {
    log::Error("Engine: screen size " + std::to_string(options_.screen_width) + " x " +
               std::to_string(options_.screen_height) + " is not positive; using the design size " +
               std::to_string(app.design_width) + " x " + std::to_string(app.design_height));
    options_.screen_width = app.design_width;
    options_.screen_height = app.design_height;
  }
  if (options_.max_fixed_steps_per_frame < 1) { options_.max_fixed_steps_per_frame = 1; }
  screen_.width = options_.screen_width;
  screen_.height = options_.screen_height;
  last_real_ = clock_->Now();
  LiveEngines().push_back(this);
}

Engine::~Engine() {
  // Objects go while this engine is still current, so their OnDestroy can reach it.
  world_->Clear();
  // Services next, newest first, still with this engine current; one made meanwhile goes too.
  while (!services_.empty()) {
    std::unique_ptr<ServiceBase> doomed = std::move(services_.back().holder);
    services_.pop_back();
    doomed.reset();
  }
  auto& engines = LiveEngines();
  engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

Engine& Engine::Get() {
  Engine* engine = Current();
  if (engine == nullptr) {
    std::fputs("eng::Engine::Get: no engine exists\n", stderr);
    std::abort();
  }
  return *engine;
}

Engine* Engine::Current() {
  const auto& engines = LiveEngines();
  return engines.empty() ? nullptr : engines.back();
}

ManualClock* Engine::manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

void Engine::Raise(Signal<>& signal, const char* name) {
  signal.EmitCatching([name](std::exception_ptr error) {
    log::Exception(std::string("Engine.") + name + " callback threw: " + detail::DescribeException(error));
  });
}

void Engine::RunFrame() {
  if (in_frame_) {
    log::Error("Engine.RunFrame: called from inside a frame; ignored");
    return;
  }
  in_frame_ = true;
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{in_frame_};

  clock_->OnFrame();
  AdvanceTime();
  input_.BeginFrame();

  world_->RunStarts();
  RunFixedSteps();

  world_->RunStarts();
  world_->RunUpdate();
  Raise(onUpdate, "onUpdate");
  Raise(onPostUpdate, "onPostUpdate");

  world_->RunLateUpdate();
  Raise(onLateUpdate, "onLateUpdate");
  Raise(onRender, "onRender");

  Raise(onEndOfFrame, "onEndOfFrame");
  world_->FlushDestroyed();
  ++time_.frameCount;
}

void Engine::RunFrames(uint64_t count) {
  for (uint64_t i = 0; i < count && !quit_requested_; ++i) { RunFrame(); }
}

void Engine::AdvanceTime() {
  const double now = clock_->Now();
  const double real_dt = std::max(0.0, now - last_real_);
  last_real_ = now;
  time_.realtimeSinceStartup = now;
  time_.unscaledDeltaTime = static_cast<float>(real_dt);
  time_.unscaledTime += real_dt;

  if (!(time_.timeScale >= 0.0F)) {
    time_.timeScale = 0.0F;  // negative or NaN written directly
  }
  if (app_paused_) {
    time_.deltaTime = 0.0F;
    return;
  }
  const double dt = real_dt * static_cast<double>(time_.timeScale);
  time_.deltaTime = static_cast<float>(dt);
  time_.time += dt;

  if (!(time_.fixedDeltaTime > 0.0F)) { time_.fixedDeltaTime = 1.0F / 60.0F; }
  fixed_accumulator_ += dt / static_cast<double>(time_.fixedDeltaTime);
  const double nearest = std::round(fixed_accumulator_);
  if (std::fabs(fixed_accumulator_ - nearest) < kStepEpsilon) { fixed_accumulator_ = nearest; }
}

void Engine::RunFixedSteps() {
  if (app_paused_) { return; }
  auto steps = static_cast<int64_t>(std::floor(fixed_accumulator_));
  if (steps <= 0) { return; }
  fixed_accumulator_ -= static_cast<double>(steps);
  if (steps > options_.max_fixed_steps_per_frame) {
    steps = options_.max_fixed_steps_per_frame;  // backlog dropped
  }

  // Inside a step, deltaTime is the step and time is the step's time.
  const float frame_delta = time_.deltaTime;
  const double frame_time = time_.time;
  for (int64_t i = 0; i < steps; ++i) {
    time_.inFixedStep = true;
    time_.fixedTime += static_cast<double>(time_.fixedDeltaTime);
    time_.deltaTime = time_.fixedDeltaTime;
    time_.time = time_.fixedTime;
    Raise(onPreFixedStep, "onPreFixedStep");
    world_->RunFixedUpdate();
    Raise(onFixedStep, "onFixedStep");
  }
  time_.inFixedStep = false;
  time_.deltaTime = frame_delta;
  time_.time = frame_time;
}

void Engine::SetApplicationPaused(bool paused) {
  if (app_paused_ == paused) { return; }
  app_paused_ = paused;
  onApplicationPause.EmitCatching(
      [](std::exception_ptr error) {
        log::Exception("Engine.onApplicationPause callback threw: " + detail::DescribeException(error));
      },
      paused);
  world_->BroadcastApplicationPause(paused);
}

void Engine::SetTimeScale(float scale) {
  if (std::isnan(scale)) {
    log::Error("Engine.SetTimeScale: NaN is not a time scale; it stays " + std::to_string(time_.timeScale));
    return;
  }
  time_.timeScale = std::max(0.0F, scale);
}

void Engine::Quit() {
  if (quit_requested_) { return; }
  quit_requested_ = true;
  Raise(onApplicationQuit, "onApplicationQuit");
  world_->BroadcastApplicationQuit();
}

}  // namespace eng
