// The UI tests' fixture: a headless engine (manual clock) whose UI root is made fresh, plus
// clean toolkit registries (packages, extensions, settings) before and after each test, and
// touch helpers that take UI root points instead of screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "tests/support/engine_fixture.h"

namespace ui_test {

class UiTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  explicit UiTest(eng::EngineOptions options = {}) : eng::test::EngineFixture(options) { ResetToolkit(); }
  ~UiTest() override {
    ShutdownEngine();
    ResetToolkit();
  }
  static void ResetToolkit() {
    eng::ui::UIPackage::RemoveAllPackages();
    eng::ui::UIObjectFactory::Clear();
    eng::ui::UIConfig::Reset();
  }
  eng::ui::UIRoot& root() { return eng::ui::UIRoot::Inst(); }

  // A press and release at a root point, one frame each.
  void TapRoot(float x, float y) {
    PressRoot(x, y);
    ReleaseRoot();
  }
  void PressRoot(float x, float y) {
    const eng::ui::Vec2 screen = root().RootToScreen({x, y});
    TouchDown(screen.x, screen.y);
    Step(1);
  }
  void MoveRoot(float x, float y) {
    const eng::ui::Vec2 screen = root().RootToScreen({x, y});
    TouchMove(screen.x, screen.y);
    Step(1);
  }
  void ReleaseRoot() {
    TouchUp();
    Step(1);
  }
};

template <class T>
std::shared_ptr<T> Make(const char* name, float x, float y, float w, float h) {
  auto obj = std::make_shared<T>();
  obj->SetName(name);
  obj->SetXY(x, y);
  obj->SetSize(w, h);
  return obj;
}

}  // namespace ui_test
