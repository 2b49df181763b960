// Screen and UI coordinate conversions.
#include "client/utils/pos_helper.h"

#include "engine/ui/ui_root.h"

namespace game {

eng::ui::Vec2 PosHelper::GetUiLocalPosByUiScreenPos(eng::ui::Vec2 uiRootPos,
                                                    const eng::ui::UIObject& parent) {
  return parent.RootToLocal(uiRootPos);
}

eng::ui::Vec2 PosHelper::GetUiLocalPosByWorldScreenPos(eng::ui::Vec2 screenPos,
                                                       const eng::ui::UIObject& parent) {
  const auto& root = eng::ui::UIRoot::Inst();
  return parent.RootToLocal(root.ScreenToRoot(screenPos));
}

eng::ui::Vec2 PosHelper::GetUiObjectScreenPoint(const eng::ui::UIObject& obj) {
  return eng::ui::UIRoot::Inst().RootToScreen(obj.xy());
}

}  // namespace game
