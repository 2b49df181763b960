// The audio system and its engine binding: a component on "[AudioSystem]" (kept across scene
// loads) owns the system, runs its pass after LateUpdate on unscaled time, and takes it down
// with the world, so no hook ever calls into a freed system or device.
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/core/frame_pump.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// A function-local static is built on first use, so the factory can be set during start-up
// whatever the order of static initialisation. It is empty until SetDefaultDeviceFactory fills it.
AudioSystem::DeviceFactory& DefaultFactory() {
  static AudioSystem::DeviceFactory factory;
  return factory;
}

// Ties one AudioSystem to the engine's frame. Awake hooks the late update and OnDestroy undoes it;
// the system itself is made with the component, so system() is valid until OnDestroy.
class AudioSystemHost : public Component {
 public:
  std::string TypeName() const override { return "AudioSystemHost"; }
  void Awake() override {
    engine_ = &Engine::Get();
    // Starts the clock at the present, so the first pass covers only the time since Awake and not
    // the engine's whole run.
    last_unscaled_ = engine_->time().unscaledTime;
    pump_ = FramePump(engine_->onLateUpdate, [this] {
      const double now = engine_->time().unscaledTime;
      // A clock that steps back counts as no time. Going from 10.00 to 10.02 passes on 0.02 s.
      system_->Update(std::max(0.0, now - last_unscaled_));
      last_unscaled_ = now;
    });
  }
  void OnDestroy() override {
    // The pump stops first, as its callback uses engine_ and system_. The driver is then forgotten
    // while engine_ is still set, and the system is freed last.
    pump_.Stop();
    if (engine_ != nullptr) { ForgetEngineDriver(*engine_, this); }
    engine_ = nullptr;
    system_.reset();
  }
  AudioSystem* system() { return system_.get(); }

 private:
  Engine* engine_ = nullptr;
  FramePump pump_;
  double last_unscaled_ = 0.0;
  std::unique_ptr<AudioSystem> system_ = std::make_unique<AudioSystem>();
};

}  // namespace

// [SECTION] lookup

AudioSystem& AudioSystem::Current() {
  Engine* engine = Engine::Current();
  if (engine == nullptr) {
    // Without an engine, callers share this one system, so the global volume can still be read and
    // set. No host drives its Update.
    static AudioSystem detached;
    return detached;
  }
  return For(engine->world());
}

// Only looks up and never creates; null means no engine, another world, or no host yet.
AudioSystem* AudioSystem::Find(const World* world) {
  // One system per engine, an engine driver like the tween runner's and the UI root's; the
  // world asked for is the current engine's (components live in the current engine's world).
  Engine* engine = Engine::Current();
  if (engine == nullptr || &engine->world() != world) { return nullptr; }
  AudioSystemHost* host = FindEngineDriver<AudioSystemHost>(*engine);
  return host != nullptr ? host->system() : nullptr;
}

// Creates the host on first use, unlike Find. For a foreign world it logs an error and carries on
// with the current engine's system.
AudioSystem& AudioSystem::For(World& world) {
  if (AudioSystem* found = Find(&world)) { return *found; }
  Engine& engine = Engine::Get();
  if (&engine.world() != &world) {
    log::Error(
        "AudioSystem: a world that is not the current engine's asked for its audio; it gets the current "
        "one's");
  }
  return *EngineDriver<AudioSystemHost>(engine, "[AudioSystem]").system();
}

void AudioSystem::SetDefaultDeviceFactory(DeviceFactory factory) { DefaultFactory() = std::move(factory); }

// [SECTION] system

AudioSystem::AudioSystem() {
  // No factory is a normal case: device_ stays null and SetDevice can supply one later.
  if (!DefaultFactory()) { return; }
  try {
    // A throw must not escape, or the system could not be built at all. The game goes on with a
    // null device.
    device_ = DefaultFactory()();
  } catch (const std::exception& e) {
    log::Error(std::string("AudioSystem: the default audio device could not start (") + e.what() +
               "); sound is off");
  }
}

AudioSystem::~AudioSystem() {
  // Voices go before Detach, since ReleaseVoice finds the device through the source's system_.
  // Detach then clears the pointers that the sources and listeners would otherwise keep to a dead
  // system.
  DropVoices();
  for (AudioSource* s : sources_) { s->Detach(); }
  for (AudioListener* l : listeners_) { l->Detach(); }
  sources_.clear();
  listeners_.clear();
}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
  // The old voices are destroyed while their own device still exists, because their ids belong to
  // it. The sources stay registered but stopped, and make new voices on the next Play.
  DropVoices();
  device_ = std::move(device);
  warned_no_device_ = false;
}

void AudioSystem::DropVoices() {
  // ReleaseVoice does not unregister the source, so sources_ is unchanged during the loop.
  for (AudioSource* s : sources_) { s->ReleaseVoice(); }
}

void AudioSystem::SetListenerVolume(float volume) {
  listener_volume_ = std::isnan(volume) ? 0.0F : std::clamp(volume, 0.0F, 1.0F);
}

std::shared_ptr<AudioClip> AudioSystem::LoadClip(const std::string& path) const {
  // Decided at load time: a clip loaded with no device keeps its length only, so a device that
  // needs samples has to be set before loading.
  const bool samples = device_ != nullptr && device_->NeedsSamples();
  return AudioClip::Load(path, samples ? ClipSamples::Decode : ClipSamples::LengthOnly);
}

AudioListener* AudioSystem::activeListener() const {
  // Follows registration order; when the active listener is disabled, the next usable one takes
  // over at the next query.
  for (AudioListener* l : listeners_) {
    if (l->isActiveAndEnabled()) { return l; }
  }
  return nullptr;
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& source) const {
  VoiceParams p;
  p.pitch = source.pitch_;
  p.loop = source.loop_;
  const AudioListener* listener = activeListener();
  // Silence is a gain of 0, not a stop: pitch and loop are already filled in, so the voice keeps
  // advancing and is in the right place when it is heard again.
  if (listener == nullptr || source.mute_ || source.gameObject() == nullptr) {
    p.gain = 0.0F;
    return p;
  }
  p.gain = source.volume_ * listener_volume_;
  const float blend = source.spatial_blend_;
  if (blend > 0.0F) {
    const glm::vec3 offset = source.transform().position() - listener->transform().position();
    const float attenuation =
        DistanceAttenuation(source.rolloff_, source.min_distance_, source.max_distance_, glm::length(offset));
    // Mixes between no attenuation and full attenuation. Blend 0.5 with attenuation 0.2 gives 1 +
    // 0.5 * (0.2 - 1) = 0.6 of the gain.
    p.gain *= 1.0F + blend * (attenuation - 1.0F);
    p.pan_blend = blend;
    // Turns the world-space offset into the listener's own axes, so the position given to the
    // device changes when the listener turns.
    p.position = glm::inverse(listener->transform().rotation()) * offset;
  }
  return p;
}

void AudioSystem::WarnNoDevice() {
  // Warns once until SetDevice clears the flag, so repeated Play calls do not flood the log.
  if (warned_no_device_) { return; }
  warned_no_device_ = true;
  log::Warning("AudioSystem: no audio device is selected; sources stay silent");
}

void AudioSystem::Update(double unscaled_dt) {
  if (device_ == nullptr) { return; }
  // The order matters: parameters go in before the device advances, so this step is played with
  // current gains, and states are read afterwards, so a clip that ends in this step is seen as
  // ended in the same frame.
  for (AudioSource* s : sources_) {
    if (s->voice_.IsNull()) { continue; }
    const VoiceParams p = ParamsFor(*s);
    s->output_gain_ = p.gain;
    device_->SetParams(s->voice_, p);
  }
  device_->Update(unscaled_dt);
  for (AudioSource* s : sources_) {
    if (!s->voice_.IsNull()) { s->state_ = device_->State(s->voice_); }
  }
}

// [SECTION] registration

void AudioSystem::Add(AudioSource* source) {
  // Adding twice is harmless: the list holds each source once, so no voice is updated twice in a
  // pass.
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) { sources_.push_back(source); }
  source->system_ = this;
}

void AudioSystem::Remove(AudioSource* source) {
  std::erase(sources_, source);
  source->system_ = nullptr;
}

void AudioSystem::Add(AudioListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
  listener->system_ = this;
}

void AudioSystem::Remove(AudioListener* listener) {
  // Erasing a listener that is not in the list does nothing. Clearing system_ keeps its destructor
  // from calling Remove again after OnDestroy.
  std::erase(listeners_, listener);
  listener->system_ = nullptr;
}

}  // namespace eng
