// The hot update's test screen (see version_test.h).
#include "client/update/version_test.h"

#include <string>

#include "client/update/version_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_loader.h"

namespace game {

VersionTest::VersionTest() : checkStatus(std::make_shared<VOUpgrade>()) {}

void VersionTest::OnEnable() {
  // Token 0 means no drawer is registered, so enabling twice still draws once. The callback
  // captures this, so it must be removed before the component goes away.
  if (gui_token_ == 0) {
    gui_token_ = eng::DebugGuiDrawers::Add([this](eng::DebugGui& gui) { OnGUI(gui); });
  }
}

void VersionTest::OnDisable() {
  if (gui_token_ != 0) { eng::DebugGuiDrawers::Remove(gui_token_); }
  gui_token_ = 0;
}

void VersionTest::OnDestroy() {
  // Drops the drawer before the base class tears down; after an earlier disable the token is
  // already 0 and this does nothing.
  OnDisable();
  eng::RoutineRunner::OnDestroy();
}

void VersionTest::OnGUI(eng::DebugGui& gui) {
  // The routine shares this status record, so the label below shows each change of status on the
  // next pass.
  if (gui.Button("Check upgrade")) { StartCoroutine(VersionChecker::Inst()->CheckUpgrade(checkStatus)); }
  gui.Label(ToString(checkStatus->status));
  if (gui.Button("Start Game")) { eng::SceneLoader::Load("Game"); }
  gui.Label(std::to_string(frame));
  ++frame;
}

void RegisterVersionTestScene() {
  eng::SceneLoader::Register(kVersionTestScene, [] {
    eng::GameObject* go = eng::GameObject::Create("VersionTest");
    go->AddComponent<VersionTest>();
  });
}

}  // namespace game
