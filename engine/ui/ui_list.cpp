// List items, pool and layout. Pooled items keep their state (the renderer resets what it
// needs); a pooled item is keyed by the URL it was made from.
#include "engine/ui/ui_list.h"

#include <cmath>

#include "engine/log/log.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/ui_package.h"

namespace eng::ui {

UIList::UIList() { EnableScrolling(ScrollType::Vertical); }

void UIList::SetLayout(ListLayoutType layout) {
  layout_ = layout;
  if (ScrollPane* pane = scrollPane()) {
    pane->SetScrollType(layout == ListLayoutType::SingleRow ? ScrollType::Horizontal : ScrollType::Vertical);
  }
  Layout();
}

void UIList::SetLineGap(float gap) {
  // A NaN or infinite gap would spread through the running position in Layout to the items after
  // it.
  if (!std::isfinite(gap)) { return; }
  line_gap_ = gap;
  Layout();
}

void UIList::SetColumnGap(float gap) {
  if (!std::isfinite(gap)) { return; }
  column_gap_ = gap;
  Layout();
}

// Normalizing here and in ReturnToPool keeps both sides on the same form of key.
std::string UIList::ItemUrl(const std::string& url) const {
  return UIPackage::NormalizeURL(url.empty() ? default_item_ : url);
}

// Takes the item returned last, or creates one when the stack is empty. The caller owns the
// result, which has no place in the list until added.
UIObjectPtr UIList::GetFromPool(const std::string& url) {
  const std::string key = ItemUrl(url);
  if (key.empty()) {
    log::Error("UIList '" + name() + "': no item URL and no default item");
    return nullptr;
  }
  auto& stack = pool_[key];
  if (!stack.empty()) {
    UIObjectPtr obj = std::move(stack.back());
    stack.pop_back();
    return obj;
  }
  UIObjectPtr obj = UIPackage::CreateObjectFromURL(key);
  if (!obj) { log::Error("UIList '" + name() + "': item '" + key + "' could not be created"); }
  return obj;
}

// Does not detach the object, so callers remove it from the list first. The duplicate check
// matters because an item pooled twice could be handed out for two rows.
void UIList::ReturnToPool(const UIObjectPtr& obj) {
  if (!obj || obj->isDisposed()) { return; }
  auto& stack = pool_[UIPackage::NormalizeURL(obj->resourceURL())];
  for (const auto& pooled : stack) {
    if (pooled == obj) {
      return;  // already pooled
    }
  }
  stack.push_back(obj);
}

UIObject* UIList::AddItemFromPool(const std::string& url) {
  UIObjectPtr obj = GetFromPool(url);
  if (!obj) { return nullptr; }
  return AddChild(obj);
}

void UIList::RemoveChildToPool(UIObject* child) {
  UIObjectPtr obj = RemoveChild(child);
  if (obj) { ReturnToPool(obj); }
}

void UIList::RemoveChildToPoolAt(int index) {
  UIObjectPtr obj = RemoveChildAt(index);
  if (obj) { ReturnToPool(obj); }
}

// The range is half-open, and a negative or too large end means up to the last child. Going
// backwards keeps the remaining indexes valid: (1, 3) removes 2, then 1.
void UIList::RemoveChildrenToPool(int begin, int end) {
  if (end < 0 || end > numChildren()) { end = numChildren(); }
  if (begin < 0) { begin = 0; }
  for (int i = end - 1; i >= begin; --i) { RemoveChildToPoolAt(i); }
}

size_t UIList::poolCount() const {
  size_t n = 0;
  for (const auto& [url, stack] : pool_) { n += stack.size(); }
  return n;
}

void UIList::SetNumItems(int count) {
  if (count < 0) { count = 0; }
  while (numChildren() > count) { RemoveChildToPoolAt(numChildren() - 1); }
  while (numChildren() < count) {
    if (AddItemFromPool() == nullptr) {
      break;  // no item can be made: stop instead of spinning
    }
  }
  // Runs for kept items as well as new ones, so a repeated call with the same count refreshes the
  // whole list.
  if (itemRenderer) {
    for (int i = 0; i < numChildren(); ++i) { itemRenderer(i, GetChildAt(i)); }
  }
  // The renderer may have resized or hidden items, so positions are worked out again.
  Layout();
}

void UIList::Layout() {
  // Keeps a Layout call made while items are being moved from starting a nested pass.
  if (laying_out_) { return; }
  laying_out_ = true;
  float pos = 0.0F;
  for (const auto& child : children()) {
    // Hidden items take neither space nor gap: heights of 20 with a gap of 5 give 0, 25, 50 for
    // the visible ones.
    if (!child->InternalVisible()) { continue; }
    if (layout_ == ListLayoutType::SingleColumn) {
      child->SetXY(0.0F, pos);
      pos += child->height() + line_gap_;
    } else {
      child->SetXY(pos, 0.0F);
      pos += child->width() + column_gap_;
    }
  }
  laying_out_ = false;
  if (ScrollPane* pane = scrollPane()) { pane->Refresh(); }
}

void UIList::HandleClick(EventContext& context) {
  UIComponent::HandleClick(context);
  UIObject* item = context.initiator;
  // Climbs from the object clicked to the direct child holding it, so a click on a part inside an
  // item reports the item. A click on the list itself ends at null and emits nothing.
  while (item != nullptr && item->parent() != this) { item = item->parent(); }
  if (item == nullptr) { return; }
  EventContext item_context = context;
  item_context.sender = this;
  item_context.item = item;
  onClickItem.Emit(item_context);
}

void UIList::Dispose() {
  if (isDisposed()) { return; }
  // Pooled items are not children, so they are disposed here before the base class deals with the
  // rest.
  for (auto& [url, stack] : pool_) {
    for (auto& obj : stack) { obj->Dispose(); }
  }
  pool_.clear();
  onClickItem.Clear();
  itemRenderer = nullptr;
  UIComponent::Dispose();
}

}  // namespace eng::ui
