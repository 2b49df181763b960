// The menus' pause over the engine's and the scheduler's clocks.
#include "client/lua/menu_pause.h"

#include "client/core/const.h"
#include "client/diagnostics/log_w.h"
#include "client/timing/schedule_manager.h"
#include "engine/core/engine.h"

namespace game {

namespace {
struct Held {
  bool on = false;
  eng::Engine* engine = nullptr;  // the engine whose scale was taken
  float engineScale = 1.0F;
  float scheduleScale = 1.0F;
};
Held& State() {
  static Held held;
  return held;
}
}  // namespace

void MenuPause::Set(bool on) {
  Held& held = State();
  // Reasons cleared under it (a fresh client): what was held belongs to a gone engine.
  if (held.on && !Const::HasPauseReason(PauseReason::Menu)) { held = Held{}; }
  if (held.on == on) { return; }
  held.on = on;
  Const::SetPauseReason(PauseReason::Menu, on);
  eng::Engine* engine = eng::Engine::Current();
  if (on) {
    held.engine = engine;
    if (engine != nullptr) {
      held.engineScale = engine->time().timeScale;
      engine->SetTimeScale(0.0F);
    }
    if (ScheduleManager::HasInstance()) {
      held.scheduleScale = ScheduleManager::Inst()->timeScale();
      ScheduleManager::Inst()->SetTimeScale(0.0F);
    }
  } else {
    // A scale is given back only to the engine it was taken from (a test's next client starts
    // with its own).
    if (engine != nullptr && engine == held.engine) { engine->SetTimeScale(held.engineScale); }
    if (ScheduleManager::HasInstance()) { ScheduleManager::Inst()->SetTimeScale(held.scheduleScale); }
    held.engine = nullptr;
  }
  LogW::Info("MenuPause: {0}", on ? "game time stopped" : "game time runs");
}

bool MenuPause::IsOn() { return State().on && Const::HasPauseReason(PauseReason::Menu); }

}  // namespace game
