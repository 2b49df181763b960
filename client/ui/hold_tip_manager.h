// A tip placed next to a point or a UI object, on the side that keeps it on screen. Its
// component (our own HoldTipCom, which shows the text) lives in the broadcast layer for the
// run and is hidden until the first Show.
#pragma once

#include <memory>
#include <string>

#include "client/core/singleton.h"
#include "client/ui/hold_tip_com.h"
#include "engine/ui/ui_types.h"

namespace game {

class HoldTipManager : public Singleton<HoldTipManager> {
 public:
  ~HoldTipManager() override;
  void OnCreate() override;

  // screenPos: a global UI point (stage pixels, y down). Left of half a tip from the left edge
  // the tip hangs right of the point, near the right edge left of it; near the top it hangs
  // below the point, else above.
  void Show(const std::string& text, eng::ui::Vec2 screenPos);
  // Beside, below or above the object, whichever keeps the tip on screen; above and centred
  // for an object in the middle of the screen.
  void Show(const std::string& text, const eng::ui::UIObject* targetObj);
  void Hide();

  std::shared_ptr<HoldTipCom> view;
};

}  // namespace game
