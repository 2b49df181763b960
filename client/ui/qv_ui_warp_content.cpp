// The recycling list's window: which rows have items, where items sit, how the content is
// sized, and what scrolling, insertion and removal do to the items in use.
#include "client/ui/qv_ui_warp_content.h"

#include <algorithm>
#include <cmath>

#include "client/diagnostics/debug_log.h"
#include "client/diagnostics/log_w.h"
#include "engine/ui/scroll_pane.h"

namespace game {

// Covers a long list with few objects by moving them to the rows in view. Init, scrolling and
// removal pass the first visible line to setUpdateRectItem, which parks items outside the window
// and calls TakeItem for each index without one. SetIndex then places the object and, from index 0
// up, runs the callback that fills it. items_ owns the wrappers, while list_item_ (in use) and
// un_use_item_ (parked) only point into it. Init must come first, because it stores the callbacks
// and connects to the scroll pane.
void QvUIWarpContentItem::SetIndex(int index) {
  index_ = index;
  if (warp_content_ == nullptr) { return; }
  const eng::ui::Vec2 pos = warp_content_->getLocalPositionByIndex(index);
  object_->SetXY(pos.x, pos.y);
  if (warp_content_->onInitializeItem && index >= 0) {
    warp_content_->onInitializeItem(object_.get(), index);
  }
}

QvUIWarpContent::~QvUIWarpContent() {
  // Done first, because the connected handler captures this object.
  DisconnectScroll();
  onInitializeItem = nullptr;
  mOnReachBottom = nullptr;
  for (auto& item : items_) { item->SetWarpContent(nullptr); }
  list_item_.clear();
  un_use_item_.clear();
  items_.clear();
  scrollRect.reset();
  content.reset();
}

void QvUIWarpContent::DisconnectScroll() {
  // The pane is touched only while scrollRect still reports it; otherwise it may be gone, and the
  // pointer is just forgotten.
  if (connected_pane_ != nullptr && scrollRect && scrollRect->scrollPane() == connected_pane_) {
    connected_pane_->onScroll.Disconnect(scroll_token_);
  }
  connected_pane_ = nullptr;
  scroll_token_ = 0;
}

float QvUIWarpContent::LinePitch() const {
  return arrangement == Arrangement::Vertical ? cellHeight + cellHeightSpace : cellWidth + cellWidthSpace;
}

// y-down: lines run down the content (vertical) or across it (horizontal), from paddingTop.
eng::ui::Vec2 QvUIWarpContent::getLocalPositionByIndex(int index) const {
  const float w = cellWidth + cellWidthSpace;
  const float h = cellHeight + cellHeightSpace;
  const int m = PerLine();
  // C++ division truncates; the parked index -10 only has to land outside the rows.
  if (arrangement == Arrangement::Vertical) {
    return {w * static_cast<float>(index % m), paddingTop + h * static_cast<float>(index / m)};
  }
  return {w * static_cast<float>(index / m), paddingTop + h * static_cast<float>(index % m)};
}

void QvUIWarpContent::setUpdateContentSize() {
  if (!content) { return; }
  // Rounded up so that a partly filled last line counts: 7 items at three per line make 3 lines.
  // With cells of 100 and a space of 10 that is 3 * 100 + 2 * 10 = 320.
  const int lines = static_cast<int>(std::ceil(static_cast<double>(data_count_) / PerLine()));
  if (arrangement == Arrangement::Vertical) {
    content->SetHeight(cellHeight * static_cast<float>(lines) +
                       cellHeightSpace * static_cast<float>(lines - 1));
  } else {
    content->SetWidth(cellWidth * static_cast<float>(lines) + cellWidthSpace * static_cast<float>(lines - 1));
  }
  // The pane's range follows the content; a shorter list pulls the position back inside it.
  if (scrollRect && scrollRect->scrollPane() != nullptr) { scrollRect->scrollPane()->Refresh(); }
}

int QvUIWarpContent::getCurScrollPerLineIndex() const {
  const eng::ui::ScrollPane* pane = scrollRect ? scrollRect->scrollPane() : nullptr;
  if (pane == nullptr) { return 0; }
  const float pitch = LinePitch();
  // Guards the division below against cells without a size.
  if (pitch <= 0.0F) { return 0; }
  const float pos = arrangement == Arrangement::Vertical ? pane->posY() : pane->posX();
  if (pos < 0.0F) { return 0; }
  return static_cast<int>(std::floor(pos / pitch));
}

// Changes the count and the content size without placing items itself.
void QvUIWarpContent::setDataCount(int count) {
  if (count == data_count_) { return; }
  data_count_ = count;
  setUpdateContentSize();
}

QvUIWarpContentItem* QvUIWarpContent::TakeItem() {
  QvUIWarpContentItem* item = nullptr;
  if (!un_use_item_.empty()) {
    // The item parked longest is used first; a new object is made only when none is parked.
    item = un_use_item_.front();
    un_use_item_.erase(un_use_item_.begin());
  } else {
    if (!goItemPrefab || !content) {
      DebugLog::LogError("other", "QvUIWarpContent " + (scrollRect ? scrollRect->name() : std::string()) +
                                      ": no item template or content to make an item from");
      return nullptr;
    }
    eng::ui::UIObjectPtr object = goItemPrefab();
    if (!object) {
      DebugLog::LogError("other", "QvUIWarpContent " + (scrollRect ? scrollRect->name() : std::string()) +
                                      ": the item template made no object");
      return nullptr;
    }
    object->SetVisible(true);
    content->AddChild(object);
    items_.push_back(std::make_unique<QvUIWarpContentItem>(std::move(object)));
    item = items_.back().get();
  }
  // The item is listed before it has its new index, so callers must set the index straight away.
  list_item_.push_back(item);
  // Set before the caller's SetIndex, which without it would store the number and neither move nor
  // fill the object.
  item->SetWarpContent(this);
  return item;
}

void QvUIWarpContent::Park(QvUIWarpContentItem* item) {
  // The negative index moves the object off the rows without running the fill callback. Taking the
  // item out of list_item_ is left to the caller.
  item->SetIndex(kParkedIndex);
  un_use_item_.push_back(item);
}

void QvUIWarpContent::setUpdateRectItem(int line) {
  if (line < 0) { return; }
  cur_scroll_per_line_index_ = line;
  const int m = PerLine();
  const int first = line * m;
  const int end = (line + viewCount) * m;
  // Runs backwards so that an erase does not shift entries still to be visited. Parking comes
  // before the filling below, so the freed items can be reused at once.
  for (int i = static_cast<int>(list_item_.size()) - 1; i >= 0; --i) {
    QvUIWarpContentItem* item = list_item_[static_cast<size_t>(i)];
    if (item->Index() < first || item->Index() >= end) {
      list_item_.erase(list_item_.begin() + i);
      Park(item);
    }
  }
  for (int d = first; d < first + viewCount * m; ++d) {
    if (d >= data_count_) { break; }
    const bool shown = std::any_of(list_item_.begin(), list_item_.end(),
                                   [d](const QvUIWarpContentItem* item) { return item->Index() == d; });
    // Items already in place are not filled again, so a scroll by one line fills only the indices
    // that came into view.
    if (shown) { continue; }
    QvUIWarpContentItem* item = TakeItem();
    if (item == nullptr) { return; }
    item->SetIndex(d);
  }
}

void QvUIWarpContent::OnScrollChanged() {
  const eng::ui::ScrollPane* pane = scrollRect ? scrollRect->scrollPane() : nullptr;
  if (pane == nullptr) { return; }
  // Positions past either end (an elastic pull) say nothing about the rows.
  if (arrangement == Arrangement::Horizontal) {
    const float v = pane->percX();
    if (std::fabs(pane->posX()) <= 1.0F && (v < -0.01F || v >= 1.0F)) { return; }
  } else {
    const float v = pane->percY();
    if (std::fabs(pane->posY()) >= 1.0F && (v <= 0.0F || v > 1.01F)) { return; }
  }
  const int line = getCurScrollPerLineIndex();
  // Movement within one line changes no rows, which keeps most of the work out of small scroll
  // steps.
  if (line == cur_scroll_per_line_index_) { return; }
  if (mOnReachBottom && line + viewCount >= data_count_) { mOnReachBottom(line + viewCount - 1); }
  // Comes after the callback, so a count raised there is already used for this window.
  setUpdateRectItem(line);
}

void QvUIWarpContent::Init(int dataCount, InitFun initfun, ReachBottomFun OnReachBottom,
                           bool initContentPos) {
  onInitializeItem = std::move(initfun);
  mOnReachBottom = std::move(OnReachBottom);
  is_init_ = true;
  eng::ui::ScrollPane* pane = scrollRect ? scrollRect->scrollPane() : nullptr;
  if (pane == nullptr || !content || !goItemPrefab) {
    std::string missing;
    if (pane == nullptr) { missing += scrollRect ? " scrollRect (no scroll pane)" : " scrollRect"; }
    if (!content) { missing += " content"; }
    if (!goItemPrefab) { missing += " goItemPrefab"; }
    LogW::Error("QvUIWarpContent {0}: missing{1}",
                scrollRect ? scrollRect->name() : std::string("(no scroll view)"), missing);
    return;
  }
  if (initContentPos) {
    if (arrangement == Arrangement::Vertical) {
      pane->SetPosY(0.0F);
    } else {
      pane->SetPosX(0.0F);
    }
  }
  if (dataCount != data_count_) {
    data_count_ = dataCount;
    setUpdateContentSize();
  }
  // A repeated Init on the same pane keeps its connection; connecting again would handle each
  // scroll twice.
  if (connected_pane_ != pane || scroll_token_ == 0) {
    DisconnectScroll();
    connected_pane_ = pane;
    scroll_token_ = pane->onScroll.Connect([this] { OnScrollChanged(); });
  }
  // The pool is rebuilt from the content's children, so items in use are parked as well and every
  // visible row is filled afresh by the new callback. Children this list did not make match no
  // item and are left alone.
  un_use_item_.clear();
  for (const eng::ui::UIObjectPtr& child : content->children()) {
    for (auto& item : items_) {
      if (item->object() == child) {
        Park(item.get());
        break;
      }
    }
  }
  list_item_.clear();
  setUpdateRectItem(getCurScrollPerLineIndex());
}

void QvUIWarpContent::AddItem(int dataIndex) {
  // An index equal to the count is allowed and appends. The fill callback can run during this
  // call, so the caller's data should already hold the new entry.
  if (dataIndex < 0 || dataIndex > data_count_) { return; }
  if (list_item_.empty()) {
    QvUIWarpContentItem* item = TakeItem();
    if (item != nullptr) { item->SetIndex(0); }
    ++data_count_;
    setUpdateContentSize();
    setUpdateRectItem(getCurScrollPerLineIndex());
    return;
  }
  bool last_row_shown = false;
  for (int i = static_cast<int>(list_item_.size()) - 1; i >= 0; --i) {
    // Compared with the old count, so this has to come before the increment.
    if (list_item_[static_cast<size_t>(i)]->Index() >= data_count_ - 1) {
      last_row_shown = true;
      break;
    }
  }
  ++data_count_;
  setUpdateContentSize();
  if (last_row_shown) {
    for (QvUIWarpContentItem* item : list_item_) {
      // Inserting at 2 with 0 to 4 shown turns 2, 3, 4 into 3, 4, 5; the update below then fills
      // the gap at 2.
      if (item->Index() >= dataIndex) { item->SetIndex(item->Index() + 1); }
    }
    setUpdateRectItem(getCurScrollPerLineIndex());
  } else {
    for (QvUIWarpContentItem* item : list_item_) {
      // The rows stay where they are, but their data has moved on by one; setting the same index
      // again runs the fill callback with the new data.
      if (item->Index() >= dataIndex) { item->SetIndex(item->Index()); }
    }
  }
}

void QvUIWarpContent::DelItem(int dataIndex) {
  if (dataIndex < 0 || dataIndex >= data_count_) { return; }
  // Both counts are taken before the removal, to tell whether there were more entries than items
  // in use.
  const int n = static_cast<int>(list_item_.size());
  const int old = data_count_;
  --data_count_;
  setUpdateContentSize();
  for (int i = static_cast<int>(list_item_.size()) - 1; i >= 0; --i) {
    QvUIWarpContentItem* item = list_item_[static_cast<size_t>(i)];
    if (item->Index() == dataIndex) {
      list_item_.erase(list_item_.begin() + i);
      // With 10 entries and 5 items the freed item is still useful and is parked. With 3 entries
      // and 3 items one is surplus, so its object is disposed.
      if (n < old) {
        Park(item);
      } else {
        item->SetWarpContent(nullptr);
        item->object()->Dispose();
        // Destroys the wrapper, so it must be the last use of item.
        items_.erase(
            std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; }));
      }
    } else if (item->Index() > dataIndex) {
      // Moves the item up one place and fills it again: deleting 2 from 0 to 4 turns 3 and 4 into
      // 2 and 3, and the update below supplies index 4 if there is one.
      item->SetIndex(item->Index() - 1);
    }
  }
  setUpdateRectItem(getCurScrollPerLineIndex());
}

void QvUIWarpContent::ForceReflush() {
  const int line = getCurScrollPerLineIndex();
  // Acts only when the first visible line has changed; rows already in place are not filled again.
  if (line != cur_scroll_per_line_index_) { setUpdateRectItem(line); }
}

void QvUIWarpContent::RefreshItem(int dataIndex) {
  if (!onInitializeItem || list_item_.empty() || dataIndex < 0 || dataIndex >= data_count_) { return; }
  // An entry out of view has no item and is skipped; it is filled when it scrolls in.
  for (QvUIWarpContentItem* item : list_item_) {
    if (item->Index() == dataIndex) {
      onInitializeItem(item->gameObject(), dataIndex);
      return;
    }
  }
}

// Fills the items in use again without moving them. Parked ones are not in list_item_, so the
// callback gets no parked index.
void QvUIWarpContent::RefreshShowItems() {
  if (!onInitializeItem) { return; }
  for (int i = static_cast<int>(list_item_.size()) - 1; i >= 0; --i) {
    onInitializeItem(list_item_[static_cast<size_t>(i)]->gameObject(),
                     list_item_[static_cast<size_t>(i)]->Index());
  }
}

}  // namespace game
