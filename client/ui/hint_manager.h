// Short text hints (toasts) in the broadcast layer: each floats through its show transition
// and goes back to the pool by itself. Clear gives back every hint on screen at once.
#pragma once

#include <string>
#include <vector>

#include "client/core/object_pool.h"
#include "client/core/singleton.h"
#include "client/ui/hint_com.h"
#include "client/ui/i_popup_helper.h"

namespace game {

class HintManager : public Singleton<HintManager> {
 public:
  HintManager();
  ~HintManager() override;
  // container: the broadcast layer (ViewManager's HoldTipContainer), not owned.
  void Init(IHoldTipContainer* container);
  void Hint(const std::string& content);
  void Clear();

  ObjectPool<HintCom> hintPool;
  IHoldTipContainer* hintContainer = nullptr;
  std::vector<HintCom*> hintListShowing;  // in the order shown

 private:
  void OnRecoverHint(HintCom* hint);
};

}  // namespace game
