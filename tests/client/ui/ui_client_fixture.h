// The client UI tests' fixture: a headless client (not booted: each test makes the modules it
// needs) with clean toolkit registries, touch helpers in UI-root points, and a small "Common"
// package with the hint and alert items built from JSON.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "client/core/singleton.h"
#include "client/ui/game_view.h"
#include "client/ui/hint_com.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "tests/support/client_harness.h"

namespace clientui_test {

inline game::test::ClientHarnessOptions NotBooted(int width = 640, int height = 1136) {
  game::test::ClientHarnessOptions options;
  options.boot = false;
  options.engine.screen_width = width;
  options.engine.screen_height = height;
  return options;
}

inline void ResetToolkit() {
  eng::ui::UIPackage::RemoveAllPackages();
  eng::ui::UIObjectFactory::Clear();
  eng::ui::UIConfig::Reset();
  game::HintCom::showTipsCount = 0;
  game::GameView::FactScreenScale = 1.0F;
}

class UiClientTest : public ::testing::Test, public game::test::ClientHarness {
 protected:
  explicit UiClientTest(game::test::ClientHarnessOptions options = NotBooted())
      : game::test::ClientHarness(options) {
    ResetToolkit();
  }
  ~UiClientTest() override {
    game::SingletonRegistry::DestroyAll();
    ShutdownEngine();
    ResetToolkit();
  }
  eng::ui::UIRoot& root() { return eng::ui::UIRoot::Inst(); }

  // A press and release at a root point, one frame each.
  void TapRoot(float x, float y) {
    const eng::ui::Vec2 screen = root().RootToScreen({x, y});
    TouchDown(screen.x, screen.y);
    Step(1);
    TouchUp();
    Step(1);
  }
  // Taps the middle of an object on screen.
  void TapObject(const eng::ui::UIObject& obj) {
    const eng::ui::Vec2 mid = obj.LocalToRoot({obj.width() * 0.5F, obj.height() * 0.5F});
    TapRoot(mid.x, mid.y);
  }
};

// "Common" with a hint whose show lasts 0.5 s and an alert panel that has only a Yes button.
inline constexpr const char* kCommonJson = R"({
  "name": "Common",
  "items": [
    {"name": "Btn", "type": "button", "size": [120, 60],
     "children": [{"kind": "text", "name": "title", "size": [120, 60], "text": ""}]},
    {"name": "ComHint", "type": "component", "size": [300, 50],
     "children": [{"kind": "text", "name": "title", "size": [300, 50], "text": "", "autoSize": "none"}],
     "transitions": [{"name": "b_t_show", "items": [
       {"time": 0, "target": "", "type": "alpha", "tween": true, "duration": 0.5, "start": 0, "end": 1}]}]},
    {"name": "PanelAlert", "type": "component", "size": [500, 300],
     "children": [
       {"kind": "text", "name": "b_txt_title", "size": [500, 50], "text": ""},
       {"kind": "text", "name": "b_txt_content", "xy": [0, 60], "size": [500, 100], "text": ""},
       {"name": "b_btn_yes", "src": "Btn", "xy": [10, 220], "size": [120, 60]}]}
  ]})";

inline bool LoadTestCommon() {
  return eng::ui::UIPackage::AddPackage(kCommonJson, {}, "test Common") != nullptr;
}

}  // namespace clientui_test
