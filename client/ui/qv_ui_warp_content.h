// A recycling scroll list over the UI toolkit's scroll pane: a long list of data rows shown by a
// small, fixed set of item objects. Only the viewCount lines of the window are backed by items;
// an item that scrolls out is parked and reused for the line that scrolls in, and the filler
// is called whenever an item is given a row. The on-screen log is its user.
//
// The toolkit's UI space is y-down and its scroll position grows as the list scrolls on, so
// the placement runs downwards (y = paddingTop + h * line) and the first visible line is the
// scroll position over the line pitch; see docs/client-ui.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_object.h"

namespace game {

enum class Arrangement {
  Horizontal = 0,  // lines are columns; the list scrolls sideways
  Vertical = 1,    // lines are rows; the list scrolls up and down
};

class QvUIWarpContent;

// One item object of a list and the data index it shows (-10: parked).
class QvUIWarpContentItem {
 public:
  explicit QvUIWarpContentItem(eng::ui::UIObjectPtr object) : object_(std::move(object)) {}

  int Index() const { return index_; }
  // Stores the index; inside a list the item moves to that index's place and, for an index of
  // 0 or more, the list's filler is called with the item's object and the index.
  void SetIndex(int index);
  QvUIWarpContent* WarpContent() const { return warp_content_; }
  void SetWarpContent(QvUIWarpContent* list) { warp_content_ = list; }
  eng::ui::UIObject* gameObject() const { return object_.get(); }
  const eng::ui::UIObjectPtr& object() const { return object_; }

 private:
  eng::ui::UIObjectPtr object_;
  int index_ = -10;
  QvUIWarpContent* warp_content_ = nullptr;
};

class QvUIWarpContent {
 public:
  using InitFun = std::function<void(eng::ui::UIObject* item, int dataIndex)>;
  using ReachBottomFun = std::function<void(int lineIndex)>;
  static constexpr int kParkedIndex = -10;

  QvUIWarpContent() = default;
  QvUIWarpContent(const QvUIWarpContent&) = delete;
  QvUIWarpContent& operator=(const QvUIWarpContent&) = delete;
  // Drops the filler, the references and both item collections; items forget their list.
  ~QvUIWarpContent();

  // [SECTION] settings
  Arrangement arrangement = Arrangement::Vertical;
  int maxPerLine = 1;  // items side by side across the scroll direction; at least 1
  float paddingTop = 0.0F;
  float cellWidth = 200.0F;
  float cellHeight = 200.0F;
  float cellWidthSpace = 0.0F;
  float cellHeightSpace = 0.0F;
  int viewCount = 5;  // lines backed by item objects
  // The scroll view (a component with a scroll pane), the content under it that holds the
  // items and is sized to all rows, and the maker of one item object.
  eng::ui::UIComponentPtr scrollRect;
  eng::ui::UIComponentPtr content;
  std::function<eng::ui::UIObjectPtr()> goItemPrefab;

  // [SECTION] state
  InitFun onInitializeItem;
  ReachBottomFun mOnReachBottom;
  int dataCount() const { return data_count_; }
  int curScrollPerLineIndex() const { return cur_scroll_per_line_index_; }
  const std::vector<QvUIWarpContentItem*>& listItem() const { return list_item_; }
  const std::vector<QvUIWarpContentItem*>& unUseItem() const { return un_use_item_; }
  // Every item object made so far, in use or parked.
  size_t itemCount() const { return items_.size(); }

  // [SECTION] interface
  // (Re)starts the list: filler and end-of-list callback, optionally back to the start, the
  // content sized for dataCount, every item parked, then the window filled from the first
  // visible line. Missing references are logged and leave the list without a scroll handler.
  void Init(int dataCount, InitFun initfun, ReachBottomFun OnReachBottom, bool initContentPos);
  bool isNeedInit(int count) const { return !is_init_ || count != data_count_; }
  void setDataCount(int count);
  void ForceReflush();
  void AddItem(int dataIndex);
  void DelItem(int dataIndex);
  void RefreshItem(int dataIndex);
  void RefreshShowItems();

  // [SECTION] placement
  eng::ui::Vec2 getLocalPositionByIndex(int index) const;
  void setUpdateContentSize();
  int getCurScrollPerLineIndex() const;
  void setUpdateRectItem(int line);
  // The scroll view's position changed.
  void OnScrollChanged();

 private:
  float LinePitch() const;
  int PerLine() const { return maxPerLine < 1 ? 1 : maxPerLine; }
  // The front of unUseItem or a new item (null without template or content), taken into use.
  QvUIWarpContentItem* TakeItem();
  void Park(QvUIWarpContentItem* item);
  void DisconnectScroll();

  std::vector<std::unique_ptr<QvUIWarpContentItem>> items_;  // owns every item
  std::vector<QvUIWarpContentItem*> list_item_;
  std::vector<QvUIWarpContentItem*> un_use_item_;  // a queue: taken from the front
  int data_count_ = 0;
  int cur_scroll_per_line_index_ = -1;
  bool is_init_ = false;
  eng::ui::ScrollPane* connected_pane_ = nullptr;
  eng::Signal<>::Token scroll_token_ = 0;
};

}  // namespace game
