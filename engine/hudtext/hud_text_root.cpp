// The floating-text model. After the hold (extraDelay) a text travels speed * t along its side;
// its vertical part is scaled by verticalFactorScale and grows by ½·a·t² with the vertical
// acceleration, and extraFloatSpeed adds a steady rise on top. Ages are summed in double and
// life ends within 1e-5 s, so a 1 s text goes on exactly the 60th frame.
#include "engine/hudtext/hud_text_root.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/tween/ease.h"

namespace eng::hudtext {

namespace {

// Tolerance in seconds at both ends of a text's time: Tick drops it up to this much early, and
// Place keeps it on its anchor up to this much past the hold.
constexpr double kEdge = 1e-5;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void Sanitize(HudTextSettings& s) {
  const HudTextSettings d;
  // Non-finite channels are replaced before the clamp, because std::clamp passes NaN through.
  for (int i = 0; i < 4; ++i) { s.color[i] = std::clamp(Finite(s.color[i], 1.0F), 0.0F, 1.0F); }
  s.size = std::isfinite(s.size) && s.size > 0.0F ? s.size : d.size;
  s.speed = Finite(s.speed, d.speed);
  s.verticalAcceleration = Finite(s.verticalAcceleration, d.verticalAcceleration);
  s.verticalFactorScale = Finite(s.verticalFactorScale, d.verticalFactorScale);
  s.verticalPositionOffset = Finite(s.verticalPositionOffset, d.verticalPositionOffset);
  // A negative delay becomes 0, since it would otherwise shorten the life computed in ShowAt.
  s.extraDelay = std::isfinite(s.extraDelay) && s.extraDelay > 0.0F ? s.extraDelay : 0.0F;
  s.extraFloatSpeed = Finite(s.extraFloatSpeed, d.extraFloatSpeed);
  // The range check relies on Up and RightDown being the first and last enumerators.
  if (s.side < HudTextSide::Up || s.side > HudTextSide::RightDown) { s.side = d.side; }
  if (s.animationType < HudTextAnimation::Normal || s.animationType > HudTextAnimation::SmallToBig) {
    s.animationType = d.animationType;
  }
}

glm::vec2 SideDirection(HudTextSide side) {
  constexpr float k = 0.70710678F;  // diagonals keep unit length
  switch (side) {
    case HudTextSide::Up:
      return {0.0F, 1.0F};
    case HudTextSide::Down:
      return {0.0F, -1.0F};
    case HudTextSide::Left:
      return {-1.0F, 0.0F};
    case HudTextSide::Right:
      return {1.0F, 0.0F};
    case HudTextSide::LeftUp:
      return {-k, k};
    case HudTextSide::RightUp:
      return {k, k};
    case HudTextSide::LeftDown:
      return {-k, -k};
    case HudTextSide::RightDown:
      return {k, -k};
  }
  return {0.0F, 1.0F};
}

}  // namespace

void HudTextRoot::Update() { Tick(Engine::Get().time().deltaTime); }

// Ids start at 1, which leaves 0 free to mean that nothing was shown.
uint64_t HudTextRoot::Show(const Transform* target, HudTextSettings settings) {
  if (target == nullptr) {
    log::Warning("HudTextRoot: no target for the text \"" + settings.text + "\"; nothing shown");
    return 0;
  }
  return ShowAt(target->position(), std::move(settings));
}

uint64_t HudTextRoot::ShowAt(const glm::vec3& world_point, HudTextSettings settings) {
  Sanitize(settings);
  HudTextEntry entry;
  entry.id = next_id_++;
  // The offset goes along world Y, whereas the later motion follows viewRight and viewUp.
  entry.anchor = world_point + glm::vec3(0.0F, settings.verticalPositionOffset, 0.0F);
  // The lifetime is read once here, so changing the option later leaves texts already shown as
  // they are.
  const float life_time =
      std::isfinite(options_.lifeTime) && options_.lifeTime > 0.0F ? options_.lifeTime : 0.0F;
  entry.life = static_cast<double>(settings.extraDelay) + life_time;
  entry.settings = std::move(settings);
  // Placing before storing gives the entry a valid position, alpha and scale even before its first
  // Tick.
  Place(entry);
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

void HudTextRoot::Tick(float dt) {
  // A bad or zero step ages nothing, yet entries are still placed again and so pick up changed
  // options or a new projector.
  const double step = std::isfinite(dt) && dt > 0.0F ? dt : 0.0;
  for (auto& e : entries_) { e.age += step; }
  std::erase_if(entries_, [](const HudTextEntry& e) { return e.age + kEdge >= e.life; });
  for (auto& e : entries_) { Place(e); }
}

// The pointer goes into the vector, so it holds only until a text is added or dropped.
const HudTextEntry* HudTextRoot::Find(uint64_t id) const {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const HudTextEntry& e) { return e.id == id; });
  return it != entries_.end() ? &*it : nullptr;
}

void HudTextRoot::Place(HudTextEntry& e) const {
  const HudTextSettings& s = e.settings;
  double t = e.age - static_cast<double>(s.extraDelay);
  // Thirty steps of a float 1/60 add up to slightly over 0.5, which would nudge a text with a 0.5
  // s hold off its anchor.
  if (t < kEdge) {
    t = 0.0;  // the hold's last frame still reads exactly the anchor
  }
  const glm::vec2 dir = SideDirection(s.side);
  const double dist = static_cast<double>(s.speed) * t;
  const double x = dir.x * dist;
  // With side Up, speed 1, factor 1, acceleration -2 and extra rise 0.5, t = 1 gives (1 - 1) + 0.5
  // = 0.5. The extra rise stays outside the factor, so a factor of 0 does not stop it.
  const double y =
      s.verticalFactorScale * (dir.y * dist + 0.5 * s.verticalAcceleration * t * t) + s.extraFloatSpeed * t;
  e.offset = {static_cast<float>(x), static_cast<float>(y)};
  e.worldPosition = e.anchor + options_.viewRight * e.offset.x + options_.viewUp * e.offset.y;

  const double remaining = e.life - e.age;
  const double fade = std::isfinite(options_.fadeTime) ? options_.fadeTime : 0.0;
  // With life 1 and fade 0.3, age 0.85 leaves 0.15 and gives alpha 0.5. A fade longer than the
  // life starts below 1.
  e.alpha =
      fade > 0.0 && remaining < fade ? static_cast<float>(std::clamp(remaining / fade, 0.0, 1.0)) : 1.0F;

  // The pop runs on age rather than t, so it plays during the hold too.
  const double pop = std::isfinite(options_.popTime) ? options_.popTime : 0.0;
  const float p = pop > 0.0 ? static_cast<float>(std::clamp(e.age / pop, 0.0, 1.0)) : 1.0F;
  switch (s.animationType) {
    case HudTextAnimation::Normal:
      e.scale = 1.0F;
      break;
    case HudTextAnimation::BigToSmall:
      // With bigScale 2, an eased value of 0.75 gives 2 - 0.75 = 1.25.
      e.scale = options_.bigScale + (1.0F - options_.bigScale) * tween::Evaluate(tween::Ease::QuadOut, p);
      break;
    case HudTextAnimation::SmallToBig:
      e.scale = tween::Evaluate(tween::Ease::BackOut, p);
      break;
  }
  // Needs the worldPosition set above; AppendHudTexts skips entries left without a screen
  // position.
  e.screenPosition = projector_ ? projector_(e.worldPosition) : std::nullopt;
}

}  // namespace eng::hudtext
