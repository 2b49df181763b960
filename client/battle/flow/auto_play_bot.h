// A player that plays the battle by itself, for headless runs and tests: it presses on the
// screen point of a living enemy (or of an explosive with several enemies in its blast),
// holds while the character is up, lets go when the magazine is empty and aims again once the
// reload is over. It writes eng::Input exactly as a finger does, so the game's own input code
// decides everything else.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"
#include "engine/rx/disposable.h"

namespace game {

class AutoPlayBot {
 public:
  // How many enemies an explosive's blast must reach before the bot prefers it.
  static constexpr int kMinEnemiesForExplosive = 2;

  // Frames the finger stays lifted after letting go, so the release is sampled (every 2nd frame).
  static constexpr int kLiftFrames = 4;

  AutoPlayBot() = default;
  AutoPlayBot(const AutoPlayBot&) = delete;
  AutoPlayBot& operator=(const AutoPlayBot&) = delete;
  ~AutoPlayBot();

  // The engine whose input the bot writes (not owned; must outlive the bot or be detached).
  // With selfUpdate the bot runs Update in each of the engine's frame updates (its touch is
  // then read by the next frame); otherwise the owner calls Update before each frame.
  void Attach(eng::Engine* engine, bool selfUpdate = false);
  // Lifts the finger and forgets the engine.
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
  eng::rx::Disposable frames_;
  bool enabled_ = false;
  std::optional<glm::vec2> touch_;
  int waitFrames_ = 0;  // frames to stay lifted after letting go
};

}  // namespace game
