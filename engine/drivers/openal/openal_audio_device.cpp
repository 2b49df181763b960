// OpenAL output: see openal_audio_device.h. Every call first makes this device's context
// current, so two devices (two engines in one process) do not write into each other.
#include "engine/drivers/openal/openal_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// A clip known only by its length plays as silence of that length, at most this long.
constexpr double kMaxSilenceSeconds = 600.0;

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

// OpenAL calls act on the current context, which is shared by the whole process; it is switched
// only when another one is current.
void MakeCurrent(void* context) {
  if (alcGetCurrentContext() != Ctx(context)) { alcMakeContextCurrent(Ctx(context)); }
}

}  // namespace

OpenALAudioDevice::OpenALAudioDevice(const std::string& device_name) {
  // A null name asks OpenAL for its default output.
  device_ = alcOpenDevice(device_name.empty() ? nullptr : device_name.c_str());
  if (device_ == nullptr) {
    throw AudioError("OpenAL: no audio output" +
                     (device_name.empty() ? std::string() : " '" + device_name + "'") + " could be opened");
  }
  context_ = alcCreateContext(Dev(device_), nullptr);
  // Two failures meet here: no context was made, or one was made but could not become current. The
  // destructor does not run when a constructor throws, so this branch must release the context and
  // the device itself.
  if (context_ == nullptr || alcMakeContextCurrent(Ctx(context_)) == ALC_FALSE) {
    // Read before the device is closed, since the error belongs to it.
    const ALCenum error = alcGetError(Dev(device_));
    if (context_ != nullptr) { alcDestroyContext(Ctx(context_)); }
    alcCloseDevice(Dev(device_));
    throw AudioError("OpenAL: no context could be made on the audio output (error " + std::to_string(error) +
                     ")");
  }
  // The audio system folds distance into the gain; positions only pan.
  alDistanceModel(AL_NONE);
}

// The order matters: sources go before buffers, because OpenAL refuses to delete a buffer still
// attached to a source, and the context is released and destroyed before its device closes.
OpenALAudioDevice::~OpenALAudioDevice() {
  MakeCurrent(context_);
  for (auto& [id, v] : voices_) {
    alSourceStop(v.source);
    alDeleteSources(1, &v.source);
  }
  voices_.clear();
  for (auto& [clip, b] : buffers_) { alDeleteBuffers(1, &b.buffer); }
  buffers_.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(Ctx(context_));
  alcCloseDevice(Dev(device_));
}

OpenALAudioDevice::Voice* OpenALAudioDevice::Find(VoiceId voice) {
  auto it = voices_.find(voice.value);
  return it != voices_.end() ? &it->second : nullptr;
}

const OpenALAudioDevice::Voice* OpenALAudioDevice::Find(VoiceId voice) const {
  auto it = voices_.find(voice.value);
  return it != voices_.end() ? &it->second : nullptr;
}

VoiceId OpenALAudioDevice::CreateVoice() {
  MakeCurrent(context_);
  if (next_id_ == 0) { return {}; }
  // Clears any older error, so the check below speaks for alGenSources alone.
  alGetError();
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) { return {}; }
  // Positions are taken relative to the listener, which keeps panning independent of where the
  // listener stands.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0F);
  // Taken only once a source exists, so a failed creation uses up no id.
  const VoiceId id{next_id_++};
  voices_.emplace(id.value, Voice{source, nullptr});
  return id;
}

void OpenALAudioDevice::DestroyVoice(VoiceId voice) {
  Voice* v = Find(voice);
  if (v == nullptr) { return; }
  MakeCurrent(context_);
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, 0);
  alDeleteSources(1, &v->source);
  // Erased last, because v points into this entry.
  voices_.erase(voice.value);
}

// Finds or makes the one buffer for a clip. The cache is keyed by address, which can be reused
// after a clip is freed, so a hit counts only if the weak pointer still leads to this same clip.
// Returns 0 when the upload fails; nothing is cached then, so a later SetClip tries again.
uint32_t OpenALAudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (it->second.clip.lock() == clip) { return it->second.buffer; }
    // A freed clip's address came back for a new clip; no voice can still use the old buffer.
    alDeleteBuffers(1, &it->second.buffer);
    buffers_.erase(it);
  }
  std::vector<int16_t> silence;
  const std::vector<int16_t>* data = &clip->samples();
  if (!clip->hasSamples()) {
    const double seconds = std::min(clip->length(), kMaxSilenceSeconds);
    // A clip of 1.5 s at 44100 Hz becomes 66150 silent frames, and one of zero length still gets a
    // single frame.
    const auto frames = std::max<int64_t>(1, static_cast<int64_t>(std::llround(seconds * clip->frequency())));
    silence.assign(static_cast<size_t>(frames * clip->channels()), 0);
    data = &silence;
  }
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data->data(),
               static_cast<ALsizei>(data->size() * sizeof(int16_t)), clip->frequency());
  // One check covers both generating and filling the buffer. If generating failed the name is
  // still 0, which OpenAL accepts for deletion as a no-op.
  if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    log::Error("OpenAL: the samples of audio clip '" + clip->name() + "' could not be uploaded (error " +
               std::to_string(error) + ")");
    return 0;
  }
  // Stored with a weak pointer, so the cache does not keep the clip alive.
  buffers_.emplace(clip.get(), Buffer{clip, buffer});
  return buffer;
}

void OpenALAudioDevice::FreeUnusedBuffers() {
  // Voices hold their clips, so an expired clip's buffer is attached to no source.
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

void OpenALAudioDevice::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
  Voice* v = Find(voice);
  if (v == nullptr) { return; }
  MakeCurrent(context_);
  // OpenAL rejects a buffer change on a playing or paused source, so it is stopped first.
  alSourceStop(v->source);
  const uint32_t buffer = clip != nullptr ? BufferFor(clip) : 0;
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
  // The old clip is let go only after its buffer has been detached, which is what lets expired
  // clips' buffers be deleted. After a failed upload the voice has no clip, so Play and Seek
  // ignore it.
  v->clip = buffer != 0 ? std::move(clip) : nullptr;
}

void OpenALAudioDevice::SetParams(VoiceId voice, const VoiceParams& params) {
  Voice* v = Find(voice);
  if (v == nullptr) { return; }
  MakeCurrent(context_);
  alSourcef(v->source, AL_GAIN, std::clamp(params.gain, 0.0F, 1.0F));
  // OpenAL needs a pitch above zero, so zero and negative values become 0.01.
  alSourcef(v->source, AL_PITCH, std::max(params.pitch, 0.01F));
  alSourcei(v->source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
  // Engine space is left-handed with +z ahead; OpenAL's listener looks down -z.
  const glm::vec3 p = params.position * std::clamp(params.pan_blend, 0.0F, 1.0F);
  // With position (2, 0, 4) and a pan blend of 0.5 the source sits at (1, 0, -2); a blend of 0
  // puts it on the listener, without panning.
  alSource3f(v->source, AL_POSITION, p.x, p.y, -p.z);
}

void OpenALAudioDevice::Play(VoiceId voice) {
  Voice* v = Find(voice);
  if (v == nullptr || v->clip == nullptr) { return; }
  MakeCurrent(context_);
  // Playing a paused source would continue it; rewinding first makes Play start from the
  // beginning.
  alSourceRewind(v->source);
  alSourcePlay(v->source);
}

void OpenALAudioDevice::Pause(VoiceId voice) {
  // State also makes this device's context current, so the pause reaches the right source; Resume
  // relies on the same.
  if (Voice* v = Find(voice); v != nullptr && State(voice) == VoiceState::Playing) {
    alSourcePause(v->source);
  }
}

void OpenALAudioDevice::Resume(VoiceId voice) {
  // The paused check matters because alSourcePlay would start a stopped source and restart a
  // playing one.
  if (Voice* v = Find(voice); v != nullptr && State(voice) == VoiceState::Paused) { alSourcePlay(v->source); }
}

void OpenALAudioDevice::Stop(VoiceId voice) {
  Voice* v = Find(voice);
  if (v == nullptr) { return; }
  MakeCurrent(context_);
  alSourceStop(v->source);
  // Rewinding puts the source in its initial state, which State reports as Stopped.
  alSourceRewind(v->source);
}

void OpenALAudioDevice::Seek(VoiceId voice, double seconds) {
  Voice* v = Find(voice);
  if (v == nullptr || v->clip == nullptr) { return; }
  MakeCurrent(context_);
  alSourcef(v->source, AL_SEC_OFFSET, static_cast<ALfloat>(std::clamp(seconds, 0.0, v->clip->length())));
}

// Asks OpenAL each time, so a voice that ran out by itself reads as Stopped without any work in
// Update.
VoiceState OpenALAudioDevice::State(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (v == nullptr) { return VoiceState::Stopped; }
  MakeCurrent(context_);
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) { return VoiceState::Playing; }
  if (state == AL_PAUSED) { return VoiceState::Paused; }
  return VoiceState::Stopped;
}

double OpenALAudioDevice::Time(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (v == nullptr) { return 0.0; }
  MakeCurrent(context_);
  ALfloat seconds = 0.0F;
  alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// OpenAL advances playback on its own clock, so the frame time is unused; each call just frees the
// buffers of clips that are gone.
void OpenALAudioDevice::Update(double /*unscaled_dt*/) {
  MakeCurrent(context_);
  FreeUnusedBuffers();
}

}  // namespace eng
