// The on-screen log panel, built from toolkit objects in code: a dark box, a bar of level
// toggles and the Upload button, and below it a clipped scroll view whose content holds the
// list's items (each a clipped cell with one text field).
#include "client/ui/debug_log_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/player/proxy_player.h"
#include "client/ui/view_manager.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/input/input.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text_field.h"

namespace game {

namespace {

using eng::ui::Color;

// Builds the log panel from UI objects and keeps it in step with DebugLog's stored lines. While
// shown, the panel is registered with DebugLog, whose change calls lead to Refilter; that keeps
// rows_, the indices of the lines whose level is switched on. The list reuses a few cells and asks
// FillItem for the line behind a row. A host component on the engine owns the panel and ticks it
// each frame for the F2 key, the mouse wheel and its place in the UI layers.
constexpr Color kBackground{0.05F, 0.06F, 0.08F, 0.82F};
constexpr Color kBarBackground{0.12F, 0.14F, 0.18F, 0.95F};
constexpr float kButtonGap = 8.0F;

// The slot indexes both toggles_ and level_shown_, so the two arrays must keep this order. Any
// level other than warning and error lands in slot 0 and follows the Info toggle.
int LevelSlot(OutputLevel level) {
  switch (level) {
    case OutputLevel::eLogWaning:
      return 1;
    case OutputLevel::eLogError:
      return 2;
    default:
      return 0;
  }
}

// One row: a clipped cell with a text field; remembers which line it shows, so a refill with
// the same line sets nothing.
class DebugLogItem : public eng::ui::UIComponent {
 public:
  DebugLogItem() {
    // Matches the scroll view made in Build, which is also 8 units narrower than the panel.
    SetSize(DebugLogPanel::kWidth - 8.0F, DebugLogPanel::kLineHeight);
    SetClipping(true);
    SetOpaque(false);
    text_ = std::make_shared<eng::ui::UITextField>();
    text_->SetName("title");
    text_->SetAutoSize(eng::ui::AutoSizeType::None);
    text_->SetXY(6.0F, 0.0F);
    text_->SetSize(width() - 6.0F, DebugLogPanel::kLineHeight);
    text_->SetFontSize(18.0F);
    text_->SetVerticalAlign(eng::ui::VertAlignType::Middle);
    text_->SetTouchable(false);
    AddChild(text_);
  }
  void Show(const DebugLog::UiLine& line) {
    // Serial 0 never counts as a match, since it is also the value of a cell that has not been
    // filled yet; such a line is set each time.
    if (line.serial == serial_ && serial_ != 0) { return; }
    serial_ = line.serial;
    text_->SetText(line.text);
    text_->SetColor(DebugLogPanel::LevelColour(line.level));
  }
  eng::ui::UITextField* text() const { return text_.get(); }

 private:
  std::shared_ptr<eng::ui::UITextField> text_;
  uint64_t serial_ = 0;
};

std::shared_ptr<eng::ui::UIButton> MakeButton(const std::string& name, const std::string& title, float x,
                                              float w, const Color& title_colour) {
  auto button = std::make_shared<eng::ui::UIButton>();
  button->SetName(name);
  button->SetXY(x, kButtonGap);
  // The gap is taken off twice, once above and once below, which centres the button vertically in
  // the bar.
  button->SetSize(w, DebugLogPanel::kBarHeight - 2 * kButtonGap);
  auto bg = std::make_shared<eng::ui::UIGraph>();
  // UpdateToggleLook finds this shape by the name "bg" to recolour it, so the name must stay the
  // same in both places.
  bg->SetName("bg");
  bg->DrawRect(w, button->height(), 1.0F, Color{0.4F, 0.45F, 0.5F, 1.0F}, Color{0.22F, 0.26F, 0.32F, 1.0F});
  button->AddChild(bg);
  auto text = std::make_shared<eng::ui::UITextField>();
  text->SetName("title");
  text->SetAutoSize(eng::ui::AutoSizeType::None);
  text->SetSize(w, button->height());
  text->SetFontSize(20.0F);
  text->SetAlign(eng::ui::AlignType::Center);
  text->SetVerticalAlign(eng::ui::VertAlignType::Middle);
  text->SetTouchable(false);
  button->AddChild(text);
  // Comes after the children are added and before the title is set through the button, which needs
  // its "title" child in place.
  button->FinishConstruct();
  button->SetTitle(title);
  button->SetTitleColor(title_colour);
  return button;
}

// Runs the panel's per-frame step on the current engine.
class DebugLogPanelHost : public eng::Component {
 public:
  DebugLogPanel& panel() {
    // The panel is made on the first request, not with the host; until then Update has nothing to
    // tick.
    if (!panel_) { panel_ = std::make_unique<DebugLogPanel>(); }
    return *panel_;
  }
  void Update() override {
    if (panel_ && eng::Engine::Current() != nullptr) { panel_->Tick(eng::Engine::Current()->input()); }
  }
  void OnDestroy() override {
    // Destroying the panel hides it, which also unregisters it from DebugLog. The host is then
    // forgotten, so that a later Current() is not handed a destroyed component.
    panel_.reset();
    if (eng::Engine* engine = eng::Engine::Current()) { eng::ForgetEngineDriver(*engine, this); }
  }

 private:
  std::unique_ptr<DebugLogPanel> panel_;
};

}  // namespace

Color DebugLogPanel::LevelColour(OutputLevel level) {
  switch (level) {
    case OutputLevel::eLogWaning:
      return {1.0F, 0.82F, 0.2F, 1.0F};
    case OutputLevel::eLogError:
      return {1.0F, 0.36F, 0.32F, 1.0F};
    default:
      return {0.86F, 0.88F, 0.9F, 1.0F};
  }
}

DebugLogPanel::DebugLogPanel() {
  Build();
  filler_ = [this](eng::ui::UIObject* item, int row) { FillItem(item, row); };
  rows_.reserve(DebugLog::UI_MAX_LOG_NUM);
}

DebugLogPanel::~DebugLogPanel() {
  // Hide unregisters the panel from DebugLog first; otherwise the log would go on calling a
  // destroyed object.
  Hide();
  view_->Dispose();
}

DebugLogPanel* DebugLogPanel::Current() {
  eng::Engine* engine = eng::Engine::Current();
  // Without an engine there is nothing to host the panel, so callers, including those of Install,
  // must expect null.
  if (engine == nullptr) { return nullptr; }
  return &eng::EngineDriver<DebugLogPanelHost>(*engine, "[DebugLogPanel]").panel();
}

DebugLogPanel* DebugLogPanel::Install(bool shown) {
  // This creates the panel even when shown is false, so the host already ticks it and F2 can open
  // it later.
  DebugLogPanel* panel = Current();
  if (panel != nullptr && shown) { panel->Show(); }
  return panel;
}

void DebugLogPanel::Build() {
  view_ = std::make_shared<eng::ui::UIComponent>();
  view_->SetName("DebugLogPanel");
  view_->SetSize(kWidth, kHeight);
  auto bg = std::make_shared<eng::ui::UIGraph>();
  bg->SetName("bg");
  bg->DrawRect(kWidth, kHeight, 0.0F, kBackground, kBackground);
  view_->AddChild(bg);
  auto bar = std::make_shared<eng::ui::UIGraph>();
  bar->SetName("bar");
  bar->DrawRect(kWidth, kBarHeight, 0.0F, kBarBackground, kBarBackground);
  view_->AddChild(bar);

  const struct {
    const char* name;
    const char* title;
    OutputLevel level;
  } toggles[] = {{"b_btn_info", "Info", OutputLevel::eLog},
                 {"b_btn_warning", "Warning", OutputLevel::eLogWaning},
                 {"b_btn_error", "Error", OutputLevel::eLogError}};
  // Each toggle is 130 wide and followed by the gap of 8, so the three start at x 8, 146 and 284.
  float x = kButtonGap;
  for (const auto& t : toggles) {
    auto button = MakeButton(t.name, t.title, x, 130.0F, LevelColour(t.level));
    button->SetMode(eng::ui::ButtonMode::Check);
    // Selected before onChanged is connected, so building the panel cannot reach Refilter while
    // list_ is still without its scroll view and cell factory.
    button->SetSelected(true);
    const OutputLevel level = t.level;
    // The handler captures a raw pointer because a shared one, stored in the button's own signal,
    // would keep the button alive for good.
    eng::ui::UIButton* raw = button.get();
    button->onChanged.Connect(
        [this, raw, level](eng::ui::UIButton&) { SetLevelShown(level, raw->selected()); });
    UpdateToggleLook(*button, level);
    view_->AddChild(button);
    toggles_[LevelSlot(level)] = button;
    x += 130.0F + kButtonGap;
  }
  upload_ = MakeButton("b_btn_upload", "Upload", kWidth - 150.0F - kButtonGap, 150.0F, Color::White());
  upload_->OnClick([this] { Upload(); });
  view_->AddChild(upload_);

  auto scroll = std::make_shared<eng::ui::UIComponent>();
  scroll->SetName("b_lst_log");
  scroll->SetXY(4.0F, kBarHeight + 4.0F);
  // Together with the offset above, this leaves a margin of 4 units on each side, below the bar
  // and at the bottom.
  scroll->SetSize(kWidth - 8.0F, kHeight - kBarHeight - 8.0F);
  scroll->SetClipping(true);
  scroll->EnableScrolling(eng::ui::ScrollType::Vertical);
  auto content = std::make_shared<eng::ui::UIComponent>();
  content->SetName("content");
  content->SetSize(scroll->width(), 0.0F);
  content->SetOpaque(false);
  scroll->AddChild(content);
  view_->AddChild(scroll);

  list_.arrangement = Arrangement::Vertical;
  list_.maxPerLine = 1;
  list_.cellWidth = scroll->width();
  list_.cellHeight = kLineHeight;
  // One line more than the view holds, so a partly scrolled window has no gap at the bottom.
  list_.viewCount = static_cast<int>(std::ceil(scroll->height() / kLineHeight)) + 1;
  list_.scrollRect = scroll;
  list_.content = content;
  list_.goItemPrefab = [] { return std::make_shared<DebugLogItem>(); };
}

void DebugLogPanel::UpdateToggleLook(eng::ui::UIButton& button, OutputLevel level) {
  const bool on = IsLevelShown(level);
  if (auto* bg = button.GetChild<eng::ui::UIGraph>("bg")) {
    bg->SetColor(on ? Color{0.22F, 0.26F, 0.32F, 1.0F} : Color{0.1F, 0.1F, 0.1F, 1.0F});
  }
  const Color c = LevelColour(level);
  // A level switched off keeps its hue at 40% brightness with full opacity: the warning colour
  // 1.0, 0.82, 0.2 becomes 0.4, 0.328, 0.08.
  button.SetTitleColor(on ? c : Color{c.r * 0.4F, c.g * 0.4F, c.b * 0.4F, 1.0F});
}

void DebugLogPanel::Place() {
  eng::ui::UIComponent* layer = nullptr;
  if (ViewManager::HasInstance() && ViewManager::Inst()->gameView) {
    layer = ViewManager::Inst()->gameView->layerConnectingTip.get();
  }
  // Before the game view and its tip layer exist, the panel hangs directly on the UI root; a later
  // Tick moves it over.
  if (layer == nullptr) { layer = &eng::ui::UIRoot::Inst(); }
  // Tick calls this every frame while the panel is shown, so the child is added only when its
  // parent really changes.
  if (view_->parent() != layer) { layer->AddChild(view_); }
}

void DebugLogPanel::Show() {
  if (shown_) { return; }
  shown_ = true;
  Place();
  DebugLog::SetContent(this);  // tells the current lines at once
}

void DebugLogPanel::Hide() {
  if (!shown_) { return; }
  shown_ = false;
  // A hidden panel hears of no new lines. The next Show catches up through Refilter, which goes on
  // from seen_lines_ or starts again if the stored list did.
  DebugLog::SetContent(nullptr);
  view_->RemoveFromParent();
}

void DebugLogPanel::SetLevelShown(OutputLevel level, bool shown) {
  const int slot = LevelSlot(level);
  // Stored before UpdateToggleLook, which reads the state back through IsLevelShown and not from
  // the button.
  level_shown_[slot] = shown;
  if (toggles_[slot]) {
    // Reached both from a tap, when the button already has the new state, and from code, when it
    // does not; the test keeps the tap from setting it a second time.
    if (toggles_[slot]->selected() != shown) { toggles_[slot]->SetSelected(shown); }
    UpdateToggleLook(*toggles_[slot], level);
  }
  // Lines already examined may now pass or fail, so rows_ has to be rebuilt in full.
  Refilter(true);
}

bool DebugLogPanel::IsLevelShown(OutputLevel level) const { return level_shown_[LevelSlot(level)]; }

eng::ui::UIButton* DebugLogPanel::levelToggle(OutputLevel level) const {
  return toggles_[LevelSlot(level)].get();
}

void DebugLogPanel::Upload() {
  std::string id;
  // With no player record the id stays empty, and the upload is still requested.
  if (ProxyPlayer::HasInstance() && ProxyPlayer::Inst()->VOPlayer() != nullptr) {
    id = std::to_string(ProxyPlayer::Inst()->VOPlayer()->playerID);
  }
  DebugLog::UploadFiles(id);
}

void DebugLogPanel::Tick(const eng::Input& input) {
  // Tested before the shown_ check, or a hidden panel could never be opened with the key.
  if (input.GetKeyDown(eng::Key::F2)) { Toggle(); }
  if (!shown_) { return; }
  Place();  // the view layers may have come after the panel was shown
  const float steps = input.mouseScrollDelta().y;
  eng::ui::ScrollPane* pane = list_.scrollRect->scrollPane();
  if (steps != 0.0F && pane != nullptr && view_->onStage()) {
    const eng::ui::Vec2 root_point = eng::ui::UIRoot::Inst().ScreenToRoot(input.mousePosition());
    // The wheel scrolls the log only while the pointer is over the list, so turning it elsewhere
    // leaves the position alone.
    if (list_.scrollRect->ContainsLocal(list_.scrollRect->RootToLocal(root_point))) {
      // A positive step lowers the position, moving towards the older lines at the top by
      // kWheelLines rows.
      pane->SetPosY(pane->posY() - steps * kWheelLines * kLineHeight);
    }
  }
}

void DebugLogPanel::OnLogLinesChanged(int /*count*/) { Refilter(false); }

void DebugLogPanel::Refilter(bool from_scratch) {
  const int count = DebugLog::UiLineCount();
  // The first line's serial reveals a list that started again and grew back to at least the old
  // count between two calls, which the count alone would miss. An empty list uses 0 and is never
  // indexed.
  const uint64_t first = count > 0 ? DebugLog::UiLineAt(0).serial : 0;
  // The sink's list starts again after its thousandth line: so does the filter.
  const bool restart = from_scratch || count < seen_lines_ || first != first_serial_;
  if (restart) {
    rows_.clear();
    seen_lines_ = 0;
  }
  // Only new lines are tested: with 5 seen and 7 stored, just indices 5 and 6. The rows stay in
  // log order because matches are appended.
  for (int i = seen_lines_; i < count; ++i) {
    if (IsLevelShown(DebugLog::UiLineAt(i).level)) { rows_.push_back(i); }
  }
  seen_lines_ = count;
  first_serial_ = first;
  const int rows = static_cast<int>(rows_.size());
  // A full Init is needed after a restart, before the list's first use, or when rows went away. If
  // new lines were all filtered out, the row count is unchanged and neither branch runs.
  if (restart || list_.isNeedInit(list_.dataCount()) || rows < list_.dataCount()) {
    list_.Init(rows, filler_, nullptr, false);
  } else if (rows != list_.dataCount()) {
    // Rows were only added at the end: the items keep their rows and only new rows inside the
    // window are filled. Init would park and re-deal every item, refilling most of them.
    list_.setDataCount(rows);
    list_.setUpdateRectItem(list_.getCurScrollPerLineIndex());
  }
}

const DebugLog::UiLine& DebugLogPanel::RowLine(int row) const {
  // Static because the function returns a reference, which must stay valid after the return even
  // for a row outside the range.
  static const DebugLog::UiLine kNone;
  if (row < 0 || row >= static_cast<int>(rows_.size())) { return kNone; }
  return DebugLog::UiLineAt(rows_[static_cast<size_t>(row)]);
}

void DebugLogPanel::FillItem(eng::ui::UIObject* item, int row) {
  if (auto* cell = dynamic_cast<DebugLogItem*>(item)) { cell->Show(RowLine(row)); }
}

}  // namespace game
