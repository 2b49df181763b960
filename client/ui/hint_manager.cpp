// Hint pool and the hints on screen.
#include "client/ui/hint_manager.h"

#include <algorithm>

#include "client/diagnostics/log_w.h"

namespace game {

// Takes hints from a pool, shows them in the container and takes them back when their transition
// ends. Both ways back, natural completion and Clear, go through the pool's Recover, whose hook
// detaches the view and drops the list entry. Init must supply the container before Hint can show
// anything.
HintManager::HintManager() : hintPool({}, [this](HintCom* hint) { OnRecoverHint(hint); }) {}

HintManager::~HintManager() { Clear(); }

void HintManager::Init(IHoldTipContainer* container) {
  hintContainer = container;
  hintListShowing.clear();
}

void HintManager::Hint(const std::string& content) {
  if (hintContainer == nullptr) {
    LogW::Error("HintManager not inited: hint \"{0}\" not shown", content);
    return;
  }
  HintCom* hint = hintPool.Get();
  hintContainer->AddHoldTip(hint->View());
  // Listed before Reset, since Reset may complete at once and the recovery must find the entry to
  // erase.
  hintListShowing.push_back(hint);
  hint->Reset(content, [this, hint] { hintPool.Recover(hint); });
}

void HintManager::Clear() {
  // Iterates over a copy because recovering a hint erases it from the live list.
  const auto showing = hintListShowing;
  for (HintCom* hint : showing) {
    // Stopped before it is recovered, so the pending completion cannot recover it a second time.
    hint->Stop();
    hintPool.Recover(hint);
  }
  hintListShowing.clear();
}

void HintManager::OnRecoverHint(HintCom* hint) {
  hint->View()->RemoveFromParent();
  std::erase(hintListShowing, hint);
}

}  // namespace game
