// The game's application record for the engine (see app_options.h).
#include "app/app_options.h"

#include "client/core/game_params.h"

namespace parapet {

eng::AppOptions GameAppOptions() {
  eng::AppOptions options;
  options.name = "parapet";
  options.title = "Parapet";
  options.user_agent = "Parapet/1";
  options.design_width = game::GameParams::UI_DESIGN_WIDTH;
  options.design_height = game::GameParams::UI_DESIGN_HEIGH;
  return options;
}

void UseGameAppOptions() { eng::AppOptions::Set(GameAppOptions()); }

}  // namespace parapet
