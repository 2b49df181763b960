// The desktop debug GUI (see imgui_debug_gui.h).
#include "engine/drivers/imgui/imgui_debug_gui.h"

#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

namespace eng {

// Maps the debug drawers' buttons, labels and text fields onto library widgets, all inside the one
// window that DrawWindow opens and closes around DrawAll.
void ImGuiDebugGui::DrawWindow() {
  if (DebugGuiDrawers::Empty()) { return; }
  ImGui::SetNextWindowPos(ImVec2(8.0F, 160.0F), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Debug GUI", nullptr,
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    DebugGuiDrawers::DrawAll(*this);
  }
  ImGui::End();
}

bool ImGuiDebugGui::Button(std::string_view label) {
  // A string_view need not end in a null character, which the library's label parameter requires.
  const std::string text(label);
  return ImGui::Button(text.c_str());
}

void ImGuiDebugGui::Label(std::string_view text) {
  // Passing the end pointer avoids that copy.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

bool ImGuiDebugGui::InputText(std::string_view label, std::string& text) {
  const std::string name(label);
  return ImGui::InputText(name.c_str(), &text);
}

}  // namespace eng
