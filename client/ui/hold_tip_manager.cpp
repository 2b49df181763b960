// Hold tip placement.
#include "client/ui/hold_tip_manager.h"

#include "client/ui/view_manager.h"
#include "engine/ui/ui_root.h"

namespace game {

namespace {

// The tip's size in global units (stage pixels).
eng::ui::Vec2 GlobalSize(const eng::ui::UIObject& tip) {
  // Measured through the global transform, so that any scaling of the layers is included and the
  // result can be compared with screen pixels.
  const eng::Rect r = tip.LocalToGlobalRect({0.0F, 0.0F, tip.width(), tip.height()});
  return {r.width, r.height};
}

eng::ui::Vec2 ToParent(const eng::ui::UIObject& tip, eng::ui::Vec2 global) {
  // Positions are relative to the parent, so a global point is converted into its space, or into
  // the root's when the tip has no parent.
  return tip.parent() != nullptr ? tip.parent()->GlobalToLocal(global)
                                 : eng::ui::UIRoot::Inst().GlobalToLocal(global);
}

}  // namespace

HoldTipManager::~HoldTipManager() {
  if (view) { view->Dispose(); }
}

void HoldTipManager::OnCreate() {
  Singleton<HoldTipManager>::OnCreate();
  view = HoldTipCom::CreateInstance();
  view->SetVisible(false);
  // The view manager's hold tip container must exist by now; the tip is added once and afterwards
  // only shown, hidden and moved.
  ViewManager::Inst()->HoldTipContainer()->AddHoldTip(view);
}

void HoldTipManager::Show(const std::string& text, eng::ui::Vec2 screenPos) {
  // The text goes in first because the placement below depends on the resulting size.
  view->SetText(text);
  view->SetVisible(true);
  const eng::ui::Vec2 p = ToParent(*view, screenPos);
  const eng::ui::Vec2 tip = GlobalSize(*view);
  const float screen_w = static_cast<float>(eng::ui::UIRoot::Inst().screenWidth());
  float px = 0.5F;
  // For a tip 200 wide on a 1080 screen, x = 50 is under 100 and gives pivot 0, x = 1000 is over
  // 980 and gives pivot 1, and anything between stays centred.
  if (screenPos.x < tip.x * 0.5F) {
    px = 0.0F;
  } else if (screenPos.x > screen_w - tip.x * 0.5F) {
    px = 1.0F;
  }
  const float py = screenPos.y < tip.y ? 0.0F : 1.0F;
  // The pivot also serves as the anchor, so the position set next is where that point of the tip
  // lands: pivot 1, 1 puts its bottom right corner there.
  view->SetPivot(px, py, true);
  view->SetXY(p.x, p.y);
}

void HoldTipManager::Show(const std::string& text, const eng::ui::UIObject* targetObj) {
  view->SetText(text);
  view->SetVisible(true);
  // Without a target the tip is shown with the new text at its previous position.
  if (targetObj == nullptr) { return; }
  const eng::Rect r = targetObj->LocalToGlobalRect({0.0F, 0.0F, targetObj->width(), targetObj->height()});
  const eng::ui::Vec2 tip = GlobalSize(*view);
  const auto& root = eng::ui::UIRoot::Inst();
  const float screen_w = static_cast<float>(root.screenWidth());
  const float screen_h = static_cast<float>(root.screenHeight());
  const float cx = r.x + r.width * 0.5F;
  const float cy = r.y + r.height * 0.5F;
  float ax = cx;
  float px = 0.5F;
  // Near the left edge the tip starts at the object's right side; near the right edge it ends at
  // the object's left side.
  if (cx < tip.x * 0.5F) {
    ax = r.x + r.width;
    px = 0.0F;
  } else if (cx > screen_w - tip.x * 0.5F) {
    ax = r.x;
    px = 1.0F;
  }
  float ay = cy;
  float py = 0.5F;
  if (cy < tip.y * 0.5F) {
    ay = r.y + r.height;
    py = 0.0F;
  } else if (cy > screen_h - tip.y * 0.5F || px == 0.5F) {
    ay = r.y;
    py = 1.0F;
  }
  const eng::ui::Vec2 p = ToParent(*view, {ax, ay});
  view->SetPivot(px, py, true);
  view->SetXY(p.x, p.y);
}

void HoldTipManager::Hide() { view->SetVisible(false); }

}  // namespace game
