// The Init state's view: made on the state's first entry so every state has one, never shown
// (start-up moves on to the loading page within the same frame).
#pragma once

#include "client/ui/i_view.h"

namespace game {

class ViewInit : public IView {
 public:
  void Show() override {}
  void Hide() override {}
};

}  // namespace game
