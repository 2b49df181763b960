// What the log sink needs from the on-screen list that shows its lines: one call when the
// lines changed. The list lives in the UI (client/ui implements this); the sink knows it only
// through this interface, so diagnostics needs no UI code.
#pragma once

namespace game {

class IDebugLogContent {
 public:
  virtual ~IDebugLogContent() = default;
  // Main thread. The sink's on-screen lines are now `count` long (DebugLog::UiLineAt reads
  // them); the list re-initialises itself without moving its scroll position.
  virtual void OnLogLinesChanged(int count) = 0;
};

}  // namespace game
