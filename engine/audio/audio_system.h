// The audio system of one engine: the selected device, the global listener volume, and the
// per-frame pass (after LateUpdate) that hands every voice its gain and placement, advances
// the device on unscaled time and reads back which sources still play. It lives on the kept
// object "[AudioSystem]", made on first use, and goes (closing its device) with the world.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/servers/audio_device.h"

namespace eng {

class AudioClip;
class AudioListener;
class AudioSource;
class World;

class AudioSystem {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;

  AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;
  ~AudioSystem();  // detaches every source and listener, then closes the device

  // The current engine's system (made on first use). Without an engine: a process-wide
  // system that only advances when the caller calls Update.
  static AudioSystem& Current();
  // The system of this world (the current engine's) when one was made; null otherwise, and for
  // a world that is not the current engine's (never makes one).
  static AudioSystem* Find(const World* world);
  // The current engine's system, made on first use on the kept object "[AudioSystem]" (an
  // engine driver, engine/core/engine_driver.h); world is the current engine's.
  static AudioSystem& For(World& world);

  // The device every system made from now on starts with (app/ and test harnesses set it).
  // Without one a system has no device: sources stay silent and never report playing.
  static void SetDefaultDeviceFactory(DeviceFactory factory);

  // Replaces the device (null: none). Voices of the old device are dropped, so sources
  // that played stop; select the device at start-up.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  AudioDevice* device() const { return device_.get(); }

  float listenerVolume() const { return listener_volume_; }
  void SetListenerVolume(float volume);  // clamped to 0..1

  // Loads a clip from a file, decoding samples only when the device needs them. Throws
  // AudioError naming the file.
  std::shared_ptr<AudioClip> LoadClip(const std::string& path) const;

  // The listener 3D sources are heard from: the first active and enabled one, or null.
  AudioListener* activeListener() const;

  // One frame: parameters to every voice, the device advanced by unscaled_dt seconds,
  // playing flags read back. The engine binding calls it after LateUpdate.
  void Update(double unscaled_dt);

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Add(AudioSource* source);
  void Remove(AudioSource* source);
  void Add(AudioListener* listener);
  void Remove(AudioListener* listener);
  void DropVoices();
  // What the device gets for this source now: gain, pitch, loop and listener-relative place.
  VoiceParams ParamsFor(const AudioSource& source) const;
  void WarnNoDevice();  // once per device selection

  std::unique_ptr<AudioDevice> device_;
  float listener_volume_ = 1.0F;
  std::vector<AudioSource*> sources_;      // registered from Awake to OnDestroy
  std::vector<AudioListener*> listeners_;  // in registration order
  bool warned_no_device_ = false;
};

}  // namespace eng
