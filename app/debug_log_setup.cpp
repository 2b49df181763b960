// The game run's log sink and on-screen log (see debug_log_setup.h).
#include "app/debug_log_setup.h"

#include "client/diagnostics/debug_log.h"
#include "client/ui/debug_log_panel.h"
#include "engine/platform/config_store.h"

namespace parapet {

void StartDebugLog() {
  game::DebugLog::Init();
  const bool file = eng::ConfigStore::Process().GetBool(game::DebugLog::kFileKey, true);
  game::DebugLog::SwitchTarget(game::OutputTarget::eFile, file);
}

void InstallDebugLogPanel(bool shown) { game::DebugLogPanel::Install(shown); }

void StopDebugLog() { game::DebugLog::Shutdown(); }

}  // namespace parapet
