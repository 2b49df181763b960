// The one place the executables say what application the engine runs: its name (persistent
// folder, HTTP user agent), window title and design screen (the client's UI design size).
#pragma once

#include "engine/platform/app_options.h"

namespace parapet {

eng::AppOptions GameAppOptions();

// Hands GameAppOptions() to the engine; first thing of every executable's main.
void UseGameAppOptions();

}  // namespace parapet
