// One hint (a short toast): the "ComHint" item of the "Common" package (text "title",
// transition "b_t_show"), never touchable. Successive hints cycle through three vertical slots
// below the layer's centre. Pooled by HintManager; the component is made once per hint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/ui_component.h"

namespace game {

class HintCom {
 public:
  static constexpr int MaxShow = 3;
  // Hints shown so far in this run.
  static inline int showTipsCount = 0;

  HintCom();
  HintCom(const HintCom&) = delete;
  HintCom& operator=(const HintCom&) = delete;
  ~HintCom();

  // Shows content in the next slot and plays the show transition; on_complete runs when it
  // ends, unless the hint was stopped (Stop) or shown again in the meantime.
  void Reset(const std::string& content, std::function<void()> on_complete);
  // Ends the current show without its completion.
  void Stop();

  const eng::ui::UIComponentPtr& View() const { return view_; }
  std::string Text() const;

 private:
  eng::ui::UIComponentPtr view_;
  uint64_t show_serial_ = 0;
};

}  // namespace game
