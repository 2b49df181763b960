// Something refreshed once per frame by the RefreshManager (the frame update or the late
// update). A refresher is identified by its address: remove it before it is destroyed.
#pragma once

#include <string>

namespace game {

class IRefresh {
 public:
  virtual ~IRefresh() = default;
  // interval: the engine's unscaled frame time, in seconds.
  virtual void Refresh(float interval) = 0;
  // How the refresher appears in the registry's warnings; its type name by default.
  virtual std::string RefresherName() const;
};

}  // namespace game
