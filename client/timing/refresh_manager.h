// Per-frame callbacks without a component of their own: refreshers registered for the frame
// update or for the late update are called once per frame, in registration order, by the
// component on the scene object "[RefreshManager]". The registry does not own refreshers.
#pragma once

#include <cstddef>
#include <vector>

#include "client/core/singleton.h"
#include "client/timing/i_refresh.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace eng {
class World;
}

namespace game {

class RefreshManager : public Singleton<RefreshManager> {
 public:
  RefreshManager() = default;
  ~RefreshManager() override;
  RefreshManager(const RefreshManager&) = delete;
  RefreshManager& operator=(const RefreshManager&) = delete;

  void OnCreate() override;

  // Register / unregister for the frame update; a repeat or an unknown one only logs a warning.
  void Add(IRefresh* refresher);
  void Remove(IRefresh* refresher);
  // The same for the late update.
  void AddLater(IRefresh* refresher);
  void RemoveLater(IRefresh* refresher);

  // Run one phase (called by the component). A refresher removed earlier in the same phase is
  // skipped; one added during the phase runs from the next frame on.
  void Refresh();
  void RefreshLate();

  std::size_t Count() const { return refreshers_.list.size(); }
  std::size_t CountLater() const { return refreshersLater_.list.size(); }

 private:
  struct Phase {
    std::vector<IRefresh*> list;      // registration order
    std::vector<IRefresh*> snapshot;  // reused each frame
    bool running = false;
  };
  static void AddTo(Phase& phase, IRefresh* refresher);
  static void RemoveFrom(Phase& phase, IRefresh* refresher);
  static void Run(Phase& phase);

  Phase refreshers_;
  Phase refreshersLater_;

  eng::Handle<eng::GameObject> dummy_;
  eng::World* dummy_world_ = nullptr;
};

}  // namespace game
