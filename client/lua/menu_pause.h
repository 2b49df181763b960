// The menus' pause: while a menu holds it (the settings popup over a battle), Const::IsPause
// holds with the Menu reason and game time stands still (the engine's time scale and the
// schedule manager's clock at 0), so no enemy acts, no bullet flies and no battle timer runs.
// It is a reason of its own, so the application pausing and resuming meanwhile does not end
// it; only the menu's own release does. Main thread only.
#pragma once

namespace game {

class MenuPause {
 public:
  // On: the Menu reason set, both clocks held at 0 (their scales kept). Off: the reason cleared,
  // the kept scales given back. Setting the state it already has does nothing.
  static void Set(bool on);
  static bool IsOn();
};

}  // namespace game
