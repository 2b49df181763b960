// The desktop debug GUI: the drawers of engine/servers/debug_gui.h drawn into one window of the
// immediate-mode GUI library. The debug overlay runs the pass inside its GUI frame; this only
// maps buttons, labels and text fields onto the library's widgets.
#pragma once

#include <string>
#include <string_view>

#include "engine/servers/debug_gui.h"

namespace eng {

class ImGuiDebugGui final : public DebugGui {
 public:
  // Draws every drawer in a window titled "Debug GUI"; call between the GUI's NewFrame and Render.
  void DrawWindow();

  bool Button(std::string_view label) override;
  void Label(std::string_view text) override;
  bool InputText(std::string_view label, std::string& text) override;
};

}  // namespace eng
