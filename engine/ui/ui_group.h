// A group: a named, invisible member of a container that its siblings join; hiding the group
// (or a gear on it) hides every member. Groups take no touches and draw nothing.
#pragma once

#include "engine/ui/ui_object.h"

namespace eng::ui {

class UIGroup : public UIObject {
 public:
  UIGroup() { SetTouchable(false); }
};

}  // namespace eng::ui
