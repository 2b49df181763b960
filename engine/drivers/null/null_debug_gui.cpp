// The headless debug GUI (see null_debug_gui.h).
#include "engine/drivers/null/null_debug_gui.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"

namespace eng {

// Plays the debug GUI without a window: each pass clears the previous record, then lets the
// drawers call back into Button, Label and InputText, which record what is drawn and consume
// queued input. Destruction disconnects, so the engine's signal cannot call a dead object; a
// connected engine must therefore outlive this one.
NullDebugGui::~NullDebugGui() { Disconnect(); }

void NullDebugGui::ConnectTo(Engine& engine) {
  // Dropping any earlier connection first keeps a second call from running two passes per update.
  Disconnect();
  engine_ = &engine;
  token_ = engine.onLateUpdate.Connect([this] { Pass(); });
}

void NullDebugGui::Disconnect() {
  if (engine_ != nullptr) { engine_->onLateUpdate.Disconnect(token_); }
  engine_ = nullptr;
  token_ = 0;
}

void NullDebugGui::Pass() {
  labels_.clear();
  buttons_.clear();
  fields_.clear();
  ++passes_;
  DebugGuiDrawers::DrawAll(*this);
}

void NullDebugGui::Press(std::string label) { pending_presses_.push_back(std::move(label)); }

bool NullDebugGui::Button(std::string_view label) {
  buttons_.emplace_back(label);
  auto it = std::find(pending_presses_.begin(), pending_presses_.end(), label);
  if (it == pending_presses_.end()) { return false; }
  // Removes one entry only, so a label queued twice is pressed on two separate draws.
  pending_presses_.erase(it);
  return true;
}

void NullDebugGui::Label(std::string_view text) { labels_.emplace_back(text); }

void NullDebugGui::Type(std::string label, std::string text) {
  pending_typing_.emplace_back(std::move(label), std::move(text));
}

bool NullDebugGui::InputText(std::string_view label, std::string& text) {
  auto it = std::find_if(pending_typing_.begin(), pending_typing_.end(),
                         [label](const auto& typed) { return typed.first == label; });
  bool changed = false;
  if (it != pending_typing_.end()) {
    // Compared before the move empties the queued text; typing the same text reports no change.
    changed = it->second != text;
    text = std::move(it->second);
    pending_typing_.erase(it);
  }
  fields_.emplace_back(label, text);
  return changed;
}

}  // namespace eng
