// The on-screen log: a panel of UI toolkit objects in the top view layer that shows the log
// sink's lines through the recycling list (thousands of lines, a handful of item objects),
// scrolled by drag and by the mouse wheel, coloured by level, with a toggle per level (info,
// warning, error) as the filter and an Upload button that sends the log folder with the player
// record's id. F2 shows and hides it; the sink is told about it only while it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/diagnostics/debug_log.h"
#include "client/diagnostics/i_debug_log_content.h"
#include "client/ui/qv_ui_warp_content.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_component.h"

namespace eng {
class Input;
}

namespace game {

class DebugLogPanel : public IDebugLogContent {
 public:
  static constexpr float kWidth = 640.0F;
  static constexpr float kHeight = 600.0F;
  static constexpr float kBarHeight = 56.0F;
  static constexpr float kLineHeight = 28.0F;
  static constexpr float kWheelLines = 3.0F;  // lines per wheel step

  DebugLogPanel();
  DebugLogPanel(const DebugLogPanel&) = delete;
  DebugLogPanel& operator=(const DebugLogPanel&) = delete;
  // Detaches from the sink and takes the panel off the screen.
  ~DebugLogPanel() override;

  // The panel of the current engine, made on first use on the kept object "[DebugLogPanel]",
  // whose component runs Tick every frame. Null without an engine.
  static DebugLogPanel* Current();
  // Makes the current engine's panel and shows it when shown is set (--debug-log).
  static DebugLogPanel* Install(bool shown);

  void Show();
  void Hide();
  void Toggle() { IsShown() ? Hide() : Show(); }
  bool IsShown() const { return shown_; }

  // The level filter (eLog: info, eLogWaning: warning, eLogError: error); all shown at first.
  void SetLevelShown(OutputLevel level, bool shown);
  bool IsLevelShown(OutputLevel level) const;
  // Upload button: the log folder goes up with the player record's id ("" without a record).
  void Upload();

  // Once a frame: F2 toggles; a wheel step over the list scrolls it kWheelLines lines.
  void Tick(const eng::Input& input);

  void OnLogLinesChanged(int count) override;

  // [SECTION] parts, for the view's users and tests
  const eng::ui::UIComponentPtr& view() const { return view_; }
  eng::ui::UIComponent* scrollView() const { return list_.scrollRect.get(); }
  eng::ui::UIButton* levelToggle(OutputLevel level) const;
  eng::ui::UIButton* uploadButton() const { return upload_.get(); }
  QvUIWarpContent& list() { return list_; }
  // Rows the filter lets through, and the sink's line shown in a row.
  int rowCount() const { return static_cast<int>(rows_.size()); }
  const DebugLog::UiLine& RowLine(int row) const;
  static eng::ui::Color LevelColour(OutputLevel level);

 private:
  void Build();
  void Place();  // into the top view layer once there is one, else the root
  void Refilter(bool from_scratch);
  void FillItem(eng::ui::UIObject* item, int row);
  void UpdateToggleLook(eng::ui::UIButton& button, OutputLevel level);

  eng::ui::UIComponentPtr view_;
  std::shared_ptr<eng::ui::UIButton> toggles_[3];
  std::shared_ptr<eng::ui::UIButton> upload_;
  QvUIWarpContent list_;
  QvUIWarpContent::InitFun filler_;
  bool level_shown_[3] = {true, true, true};
  bool shown_ = false;
  std::vector<int> rows_;      // sink line index per shown row
  int seen_lines_ = 0;         // sink lines already looked at by the filter
  uint64_t first_serial_ = 0;  // serial of the sink's line 0 then: a new one means it started again
};

}  // namespace game
