// The engine: world, time, input, random, and the frame loop that drives them.
// One Engine is current at a time (the app's, or a test's); engine modules reach it through
// Engine::Get(). Frame order: input -> fixed steps (pre-fixed hooks such as transform sync
// and physics, FixedUpdate, fixed-step signal) -> Start/Update, update signal -> post-update
// hooks (tweens, animation) -> LateUpdate, late signal -> render hooks -> end of frame
// (deferred destroys, frame counter).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/signal.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace eng {

struct EngineOptions {
  bool manual_clock = true;  // headless runs and tests: every frame is exactly 1/60 s
  uint64_t seed = 1;
  int screen_width = 0;  // pixels; 0: the application's design size (eng::AppOptions)
  int screen_height = 0;
  int max_fixed_steps_per_frame = 8;  // guards against a spiral after a long stall
};

struct Screen {
  int width = 0;
  int height = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& Get();      // the current engine; aborts when there is none
  static Engine* Current();  // null when there is none

  World& world() { return *world_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Screen& screen() { return screen_; }
  Clock& clock() { return *clock_; }
  ManualClock* manualClock();  // null with a real clock

  // Runs one whole frame. Start runs before the fixed steps and again before Update, so a
  // component made in a fixed step starts before its first Update.
  void RunFrame();
  // Runs frames until count is reached or a quit was requested.
  void RunFrames(uint64_t count);

  // Application focus: while paused no fixed steps run and game time stands still; Update
  // still runs with deltaTime 0. Raises onApplicationPause and OnApplicationPause on change.
  void SetApplicationPaused(bool paused);
  bool IsApplicationPaused() const { return app_paused_; }
  // Scales deltaTime and the fixed-step rate; negative values are taken as 0.
  void SetTimeScale(float scale);
  // Raises the quit event once; the main loop ends after the current frame.
  void Quit();
  bool QuitRequested() const { return quit_requested_; }

  // [SECTION] frame hooks, in frame order
  Signal<> onPreFixedStep;  // transform sync, physics, triggers
  Signal<> onFixedStep;     // after the components' FixedUpdate
  Signal<> onUpdate;        // after the components' Update
  Signal<> onPostUpdate;    // tweens, animation
  Signal<> onLateUpdate;    // after the components' LateUpdate
  Signal<> onRender;
  Signal<> onEndOfFrame;  // before deferred destroys are flushed
  Signal<bool> onApplicationPause;
  Signal<> onApplicationQuit;

  // [SECTION] services: one object of each type per engine, for modules that keep state per
  // engine (the physics world). Made on first use, from Engine& when T takes it; destroyed
  // with the engine, after its world is cleared, newest first.
  template <class T>
  T& Service() {
    if (T* found = FindService<T>()) { return *found; }
    auto holder = std::make_unique<ServiceHolder<T>>(*this);
    T& value = holder->value;
    services_.push_back({std::type_index(typeid(T)), std::move(holder)});
    return value;
  }
  // Null when the service was never made (or is already gone).
  template <class T>
  T* FindService() const {
    for (const auto& s : services_) {
      if (s.type == std::type_index(typeid(T))) {
        return &static_cast<ServiceHolder<T>*>(s.holder.get())->value;
      }
    }
    return nullptr;
  }

 private:
  struct ServiceBase {
    virtual ~ServiceBase() = default;
  };
  template <class T>
  struct ServiceHolder final : ServiceBase {
    explicit ServiceHolder(Engine& engine) : value(Make(engine)) {}
    static T Make(Engine& engine) {
      if constexpr (std::is_constructible_v<T, Engine&>) {
        return T(engine);
      } else {
        return T();
      }
    }
    T value;
  };
  struct ServiceEntry {
    std::type_index type;
    std::unique_ptr<ServiceBase> holder;
  };
  void AdvanceTime();
  void RunFixedSteps();
  void Raise(Signal<>& signal, const char* name);

  EngineOptions options_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<World> world_;
  Time time_;
  Input input_;
  Random random_;
  Screen screen_;
  double last_real_ = 0.0;
  double fixed_accumulator_ = 0.0;  // pending game time in fixed steps (not seconds)
  bool app_paused_ = false;
  bool quit_requested_ = false;
  bool in_frame_ = false;
  std::vector<ServiceEntry> services_;
};

}  // namespace eng
