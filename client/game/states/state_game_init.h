// The first game state: prepares the client's core on its first entry, raises the start-up
// analytics messages and moves on to loading at once.
#pragma once

#include <any>

#include "client/game/states/abs_state_game.h"
#include "client/ui/views/view_init.h"

namespace game {

class StateGameInit : public AbsStateGameView<ViewInit> {
 public:
  // Resource priority, the loader widget class, the core modules in their order, the view.
  void InitOnlyOnce() override;
  // The services step: SDKAppsFlyer, SDKAnalytics, SplashManager, SDKAdMob, in this order.
  void InitSdk();
  // Base entry, CheckDot, then Load.
  void Enter(std::any param) override;
  // DOT_GAME_FIRST_OPEN when there is no save yet, then DOT_GAME_OPEN, DOT_GAME_LOGIN and
  // DOT_GAME_ROLE_LOGIN, each with no arguments.
  void CheckDot();
};

}  // namespace game
