// Particle bursts: directions from the engine's seeded generator, so a replay with the same
// seed puts the same particles in the same places.
#include "engine/render/particle_burst.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace eng {

void ParticleBurst::Play() {
  playing_ = true;
  time_ = 0.0F;
  Emit();
}

void ParticleBurst::Stop() {
  playing_ = false;
  time_ = 0.0F;
  particles_.clear();
}

void ParticleBurst::OnEnable() {
  if (play_on_enable_) { Play(); }
}

void ParticleBurst::Emit() {
  particles_.clear();
  particles_.reserve(static_cast<size_t>(count_));
  const glm::vec3 origin = gameObject() != nullptr ? transform().position() : glm::vec3(0.0F);
  Engine* engine = Engine::Current();
  for (int i = 0; i < count_; ++i) {
    glm::vec3 dir(0.0F, 1.0F, 0.0F);
    if (engine != nullptr) {
      // Uniform on the unit sphere: height uniform in [-1, 1], angle uniform around it.
      const float z = engine->random().Range(-1.0F, 1.0F);
      const float phi = engine->random().Range(0.0F, glm::two_pi<float>());
      const float r = std::sqrt(std::max(0.0F, 1.0F - z * z));
      dir = {r * std::cos(phi), r * std::sin(phi), z};
    }
    particles_.push_back({origin, dir * speed_});
  }
}

void ParticleBurst::Update() {
  if (!playing_) { return; }
  const float dt = Engine::Get().time().deltaTime;
  time_ += dt;
  // A rounding step short of the lifetime counts as reaching it, so a 0.5 s burst lasts
  // exactly 30 frames at 60 per second.
  if (time_ + 1e-5F >= lifetime_) {
    if (!loop_) {
      Stop();
      return;
    }
    time_ = 0.0F;
    Emit();
    return;
  }
  for (Particle& p : particles_) { p.position += p.velocity * dt; }
}

}  // namespace eng
