// The headless debug GUI: runs the GUI pass after every frame's update, records the buttons,
// labels and text fields drawn, presses the buttons and types into the fields a script asked
// for, so tests and headless runs drive test screens without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/signal.h"
#include "engine/servers/debug_gui.h"

namespace eng {

class Engine;

class NullDebugGui final : public DebugGui {
 public:
  NullDebugGui() = default;
  NullDebugGui(const NullDebugGui&) = delete;
  NullDebugGui& operator=(const NullDebugGui&) = delete;
  ~NullDebugGui() override;

  // Runs a pass from the engine's late-update signal until Disconnect (or destruction).
  void ConnectTo(Engine& engine);
  void Disconnect();

  // One GUI pass: every drawer draws; queued presses apply to the buttons they name.
  void Pass();
  // The next pass reports the button with this label as pressed (once). Presses for a label
  // no drawer draws stay queued.
  void Press(std::string label);
  // The next pass that draws the text field with this label replaces its text (once); like
  // presses, it waits until such a field is drawn.
  void Type(std::string label, std::string text);

  // What the last pass drew, in order.
  const std::vector<std::string>& Labels() const { return labels_; }
  const std::vector<std::string>& Buttons() const { return buttons_; }
  // The text fields of the last pass, label and text, in order.
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
  uint64_t Passes() const { return passes_; }

  bool Button(std::string_view label) override;
  void Label(std::string_view text) override;
  bool InputText(std::string_view label, std::string& text) override;

 private:
  std::vector<std::string> pending_presses_;
  std::vector<std::pair<std::string, std::string>> pending_typing_;
  std::vector<std::pair<std::string, std::string>> fields_;
  std::vector<std::string> labels_;
  std::vector<std::string> buttons_;
  uint64_t passes_ = 0;
  Engine* engine_ = nullptr;
  Signal<>::Token token_ = 0;
};

}  // namespace eng
