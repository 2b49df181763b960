// The headless debug GUI (see null_debug_gui.h).
#include "engine/drivers/null/null_debug_gui.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"

namespace eng {

NullDebugGui::~NullDebugGui() { Disconnect(); }

void NullDebugGui::ConnectTo(Engine& engine) {
  Disconnect();
  engine_ = &engine;
  token_ = engine.onLateUpdate.Connect([this] { Pass(); });
}

void NullDebugGui::Disconnect() {
  if (engine_ != nullptr) engine_->onLateUpdate.Disconnect(token_);
  engine_ = nullptr;
  token_ = 0;
}

void NullDebugGui::Pass() {
  labels_.clear();
  buttons_.clear();
  ++passes_;
  DebugGuiDrawers::DrawAll(*this);
}

void NullDebugGui::Press(std::string label) { pending_presses_.push_back(std::move(label)); }

bool NullDebugGui::Button(std::string_view label) {
  buttons_.emplace_back(label);
  auto it = std::find(pending_presses_.begin(), pending_presses_.end(), label);
  if (it == pending_presses_.end()) return false;
  pending_presses_.erase(it);
  return true;
}

void NullDebugGui::Label(std::string_view text) { labels_.emplace_back(text); }

}  // namespace eng
