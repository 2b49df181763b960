// The headless debug GUI: runs the GUI pass after every frame's update, records the buttons
// and labels drawn, and presses the buttons a script asked for, so tests and headless runs
// drive test screens without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

  // What the last pass drew, in order.
  const std::vector<std::string>& Labels() const { return labels_; }
  const std::vector<std::string>& Buttons() const { return buttons_; }
  uint64_t Passes() const { return passes_; }

  bool Button(std::string_view label) override;
  void Label(std::string_view text) override;

 private:
  std::vector<std::string> pending_presses_;
  std::vector<std::string> labels_;
  std::vector<std::string> buttons_;
  uint64_t passes_ = 0;
  Engine* engine_ = nullptr;
  Signal<>::Token token_ = 0;
};

}  // namespace eng
