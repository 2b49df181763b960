// Who starts the log sink: every game run (window, headless, screenshot) starts it early with
// the file target on, unless the "log.file" setting turns the file off, so every run leaves
// its log under Log/; the command-line tools never do, so a check run never prunes a player's
// logs. The on-screen log is made once the client has booted (F2, or --debug-log).
#pragma once

namespace parapet {

// After the data folder and the settings are set up and the engine exists.
void StartDebugLog();
// After the client booted: the on-screen log panel, shown at once when shown is set.
void InstallDebugLogPanel(bool shown);
// At the end of the run: every queued line written, the file closed.
void StopDebugLog();

}  // namespace parapet
