// A player that plays the battle by itself, for headless runs and tests: it presses on the
// screen point of a living enemy (or of an explosive with several enemies in its blast),
// holds while the character is up, lets go when the magazine is empty and aims again once the
// reload is over. It writes eng::Input exactly as a finger does, so the game's own input code
// decides everything else.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"

namespace game {

class AutoPlayBot {
 public:
  // How many enemies an explosive's blast must reach before the bot prefers it.
  static constexpr int kMinEnemiesForExplosive = 2;

  AutoPlayBot() = default;
  AutoPlayBot(const AutoPlayBot&) = delete;
  AutoPlayBot& operator=(const AutoPlayBot&) = delete;

  // The engine whose input the bot writes (not owned; must outlive the bot or be detached).
  void Attach(eng::Engine* engine);
  void Detach();
  // A disabled bot lifts its finger and does nothing until enabled again.
  void Enable(bool enabled);
  bool IsEnabled() const { return enabled_; }

  // Once per frame, before the engine's frame: decides this frame's touch.
  void Update();

  // The screen point the bot presses now, if any.
  std::optional<glm::vec2> CurrentTouch() const { return touch_; }

 private:
  std::optional<glm::vec2> ChooseTarget() const;
  void Press(const glm::vec2& point);
  void Release();

  eng::Engine* engine_ = nullptr;
  bool enabled_ = false;
  std::optional<glm::vec2> touch_;
  int waitFrames_ = 0;  // frames to stay lifted after letting go
};

}  // namespace game
