// A burst of particles for hit, miss and explosion effects: Play() throws count particles out
// from the object in random directions at speed; they live lifetime seconds of game time, then
// the burst is over (or starts again when looping). Particles move in world space and are
// simulated headless too, so isPlaying and the positions hold in tests and headless runs.
// An effect taken from a pool plays when its object is activated (playOnEnable).
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/render/color.h"

namespace eng {

class ParticleBurst : public Component {
 public:
  struct Particle {
    glm::vec3 position;
    glm::vec3 velocity;
  };

  // [SECTION] settings; negative values read as 0
  int count() const { return count_; }
  void SetCount(int n) { count_ = n > 0 ? n : 0; }
  float speed() const { return speed_; }
  void SetSpeed(float v) { speed_ = v > 0.0F ? v : 0.0F; }
  float lifetime() const { return lifetime_; }  // seconds
  void SetLifetime(float seconds) { lifetime_ = seconds > 0.0F ? seconds : 0.0F; }
  const Color& color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float size() const { return size_; }
  void SetSize(float s) { size_ = s > 0.0F ? s : 0.0F; }
  bool loop() const { return loop_; }
  void SetLoop(bool value) { loop_ = value; }
  bool playOnEnable() const { return play_on_enable_; }
  void SetPlayOnEnable(bool value) { play_on_enable_ = value; }

  // [SECTION] playing
  // Starts (or restarts) the burst from the object's current position.
  void Play();
  // Ends the burst at once; its particles go.
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return time_; }  // seconds since the current burst began
  const std::vector<Particle>& particles() const { return particles_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  void OnEnable() override;
  void OnDisable() override { Stop(); }
  void Update() override;
  void ReadProperties(const PropertyReader& props) override;

 private:
  void Emit();

  int count_ = 10;
  float speed_ = 1.0F;
  float lifetime_ = 1.0F;
  Color color_ = Color::White();
  float size_ = 0.1F;
  bool loop_ = false;
  bool play_on_enable_ = true;
  bool playing_ = false;
  float time_ = 0.0F;
  std::vector<Particle> particles_;
};

}  // namespace eng
