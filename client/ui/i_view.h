// A full-screen view: the page a game state shows, and hides again on leaving.
#pragma once

namespace game {

class IView {
 public:
  virtual ~IView() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

}  // namespace game
