// Floating texts (damage numbers and the like): a root component that spawns a text at a
// target, moves it by its settings, pops its scale, fades it at the end of its life and drops
// it. Only the model runs here, on scaled game time; a renderer draws each entry from its text,
// colour, size, scale, alpha and world (or projected screen) position.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace eng {

class Transform;

namespace hudtext {

// The direction a text floats in, in the view plane.
enum class HudTextSide { Up, Down, Left, Right, LeftUp, RightUp, LeftDown, RightDown };

// Scale over the first popTime seconds: none, from bigScale down to 1, or from 0 up to 1.
enum class HudTextAnimation { Normal, BigToSmall, SmallToBig };

struct HudTextSettings {
  std::string text;
  glm::vec4 color{1.0F, 1.0F, 1.0F, 1.0F};  // RGBA, 0..1
  float size = 40.0F;                       // font size in design pixels
  float speed = 1.0F;                       // metres per second along the side
  float verticalAcceleration = 0.0F;        // metres per second², added to the rise
  float verticalFactorScale = 1.0F;         // scales the vertical part of the motion
  HudTextSide side = HudTextSide::Up;
  float verticalPositionOffset = 0.0F;  // metres above the target's position at spawn
  HudTextAnimation animationType = HudTextAnimation::Normal;
  float extraDelay = 0.0F;       // seconds the text holds still before it floats (life grows too)
  float extraFloatSpeed = 0.0F;  // extra rise in metres per second once the hold is over
};

struct HudTextEntry {
  uint64_t id = 0;
  HudTextSettings settings;
  glm::vec3 anchor{0.0F};                   // world point fixed at spawn: the target plus the vertical offset
  glm::vec2 offset{0.0F};                   // metres in the view plane: x along viewRight, y along viewUp
  glm::vec3 worldPosition{0.0F};            // anchor + offset
  std::optional<glm::vec3> screenPosition;  // from the root's projector, when it has one
  double age = 0.0;                         // seconds since spawn
  double life = 0.0;                        // extraDelay + the root's lifeTime
  float alpha = 1.0F;                       // multiplies settings.color's alpha
  float scale = 1.0F;                       // drawn size = settings.size * scale
};

class HudTextRoot : public Component {
 public:
  struct Options {
    float lifeTime = 1.0F;                  // seconds a text floats after its hold
    float fadeTime = 0.3F;                  // the last seconds of a life, over which alpha falls to 0
    float popTime = 0.2F;                   // length of the scale animation
    float bigScale = 2.0F;                  // start scale of BigToSmall
    glm::vec3 viewRight{1.0F, 0.0F, 0.0F};  // the view plane in world space (the stage camera's)
    glm::vec3 viewUp{0.0F, 1.0F, 0.0F};
  };
  using Projector = std::function<std::optional<glm::vec3>(const glm::vec3& world)>;

  std::string TypeName() const override { return "HudTextRoot"; }
  void Update() override;

  Options& options() { return options_; }
  // World point -> screen point (pixels, origin bottom-left; nullopt when off view), usually the
  // main camera's conversion; without one, entries carry no screen position.
  void SetProjector(Projector projector) { projector_ = std::move(projector); }

  // Spawns a text at the target's world position as it is now (the target may go afterwards).
  // Returns the entry's id, or 0 with a warning when target is null. Non-finite or
  // out-of-range numbers in the settings fall back to their defaults.
  uint64_t Show(const Transform* target, HudTextSettings settings);
  uint64_t ShowAt(const glm::vec3& world_point, HudTextSettings settings);

  // Moves every entry on by dt seconds and drops those whose life is over (Update calls it
  // with the frame's scaled delta).
  void Tick(float dt);
  void Clear() { entries_.clear(); }

  const std::vector<HudTextEntry>& entries() const { return entries_; }
  const HudTextEntry* Find(uint64_t id) const;

 private:
  void Place(HudTextEntry& entry) const;

  Options options_;
  Projector projector_;
  std::vector<HudTextEntry> entries_;  // spawn order, which is also drawing order
  uint64_t next_id_ = 1;
};

}  // namespace hudtext
}  // namespace eng
