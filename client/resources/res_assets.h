// The client's asset loader: one eng::AssetLoader over the resource roots (shipped folder first,
// then the persistent one, unless the priority is switched), pumped by the current engine's
// update. Load messages reach it through Loader(); tests and tools point the roots elsewhere.
#pragma once

#include <memory>

#include "client/core/singleton.h"
#include "engine/assets/asset_loader.h"
#include "engine/assets/resource_roots.h"

namespace eng {
class Engine;
}

namespace game {

class ResAssets : public Singleton<ResAssets> {
 public:
  ~ResAssets() override;
  void OnCreate() override;

  // The loader, connected to the current engine first (again when the engine changed), so its
  // completions arrive in that engine's update.
  eng::AssetLoader& Loader();
  eng::ResourceRoots& Roots() { return Loader().roots(); }
  // Replaces the roots; loads started afterwards use them.
  void SetRoots(eng::ResourceRoots roots) { Roots() = std::move(roots); }
  void SetPriority(eng::RootPriority priority) { Roots().SetPriority(priority); }
  // Frees loaded files no handle refers to any more; returns how many.
  size_t Collect() { return Loader().Collect(); }

 private:
  std::unique_ptr<eng::AssetLoader> loader_;
  eng::Engine* connected_ = nullptr;
};

}  // namespace game
