// The shown ad of the simulator: a full-screen panel on top of every UI layer with the title
// "Ad", the seconds left of the video and a close button that appears after a few seconds.
// The panel takes every touch, so nothing under it can be pressed while the ad shows.
#pragma once

#include <functional>
#include <memory>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_text_field.h"

namespace game {

class AdPanel {
 public:
  static constexpr const char* kName = "AdPanel";

  // Adds the panel to the UI root as its topmost child; on_close runs when the close button is
  // clicked.
  explicit AdPanel(std::function<void()> on_close);
  ~AdPanel();  // takes the panel off the root
  AdPanel(const AdPanel&) = delete;
  AdPanel& operator=(const AdPanel&) = delete;

  // Whole seconds left (rounded up) and whether the close button shows.
  void Update(double seconds_left, bool close_visible);

  eng::ui::UIComponent* View() const { return view_.get(); }
  eng::ui::UIButton* CloseButton() const { return close_.get(); }
  eng::ui::UITextField* Countdown() const { return countdown_.get(); }

 private:
  eng::ui::UIComponentPtr view_;
  std::shared_ptr<eng::ui::UITextField> countdown_;
  std::shared_ptr<eng::ui::UIButton> close_;
};

}  // namespace game
