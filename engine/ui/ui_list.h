// A list: items laid out in one column or one row inside a scroll pane. Items are made from
// an item URL (the default item unless one is named) and pooled: removed items go to the
// list's pool and come back from it before new ones are made. numItems sets the count and
// calls the item renderer for every item.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/ui_component.h"

namespace eng::ui {

class UIList : public UIComponent {
 public:
  UIList();

  const std::string& defaultItem() const { return default_item_; }
  void SetDefaultItem(std::string url) { default_item_ = std::move(url); }
  ListLayoutType layout() const { return layout_; }
  void SetLayout(ListLayoutType layout);
  float lineGap() const { return line_gap_; }
  void SetLineGap(float gap);
  float columnGap() const { return column_gap_; }
  void SetColumnGap(float gap);

  // [SECTION] items and the pool
  // An item of url ("" = default item): from the pool, else made; null (logged) when neither works.
  UIObjectPtr GetFromPool(const std::string& url = "");
  void ReturnToPool(const UIObjectPtr& obj);
  UIObject* AddItemFromPool(const std::string& url = "");
  void RemoveChildToPool(UIObject* child);
  void RemoveChildToPoolAt(int index);
  // Items begin..end-1 (end -1: to the last) go to the pool.
  void RemoveChildrenToPool(int begin = 0, int end = -1);
  size_t poolCount() const;

  // [SECTION] count and renderer
  std::function<void(int index, UIObject* item)> itemRenderer;
  int numItems() const { return numChildren(); }
  void SetNumItems(int count);
  // Items render again with the same count.
  void RefreshVirtualList() { SetNumItems(numItems()); }

  // Raised when an item (a direct child) is clicked; context.item is the item.
  UIEvent onClickItem;

  void HandleClick(EventContext& context) override;
  void Dispose() override;

  // Positions every visible item from the top-left, one after another.
  void Layout();

 protected:
  void HandleChildrenChanged() override { Layout(); }

 private:
  std::string ItemUrl(const std::string& url) const;

  std::string default_item_;
  ListLayoutType layout_ = ListLayoutType::SingleColumn;
  float line_gap_ = 0.0F;
  float column_gap_ = 0.0F;
  std::map<std::string, std::vector<UIObjectPtr>> pool_;
  bool laying_out_ = false;
};

}  // namespace eng::ui
