// The client's asset loader and its engine connection.
#include "client/resources/res_assets.h"

#include "client/settings/settings_manager.h"
#include "engine/core/engine.h"

namespace game {

void ResAssets::OnCreate() {
  eng::AssetLoaderOptions options;
  // With the manual clock every completion arrives exactly in the next frame, so headless runs
  // repeat; a real clock takes whatever is ready.
  eng::Engine* engine = eng::Engine::Current();
  options.complete_next_frame = engine == nullptr || engine->manualClock() != nullptr;
  loader_ = std::make_unique<eng::AssetLoader>(eng::ResourceRoots::FromPaths(), options);
  // Tables read on first use, before the Config load, come through these roots too.
  SettingsManager::SetRootsSource([this] { return loader_->roots(); });
}

ResAssets::~ResAssets() { SettingsManager::SetRootsSource({}); }

eng::AssetLoader& ResAssets::Loader() {
  eng::Engine* current = eng::Engine::Current();
  if (current != connected_) {
    if (current != nullptr) {
      loader_->ConnectTo(*current);
    } else {
      loader_->Disconnect();
    }
    connected_ = current;
  }
  return *loader_;
}

}  // namespace game
