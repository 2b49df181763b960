// Source and type records of the audio manager.
#include "client/audio/audio_data.h"

#include <algorithm>
#include <cmath>

#include "client/audio/audio_timer.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/handle_impl.h"  // Handle<AudioSource>::Get is used here

namespace game {

// Gives audio types their printable names, reads back which clip a source holds and limits a
// type's volume.
std::string_view AudioTypeName(AudioType type) {
  switch (type) {
    case AudioType::eBgm:
      return "eBgm";
    case AudioType::eButtonClick:
      return "eButtonClick";
    case AudioType::eUI:
      return "eUI";
    case AudioType::eFight:
      return "eFight";
  }
  return "eUnknown";
}

AudioData::AudioData() = default;
AudioData::~AudioData() = default;

std::string AudioData::PlayClipName() const {
  const eng::AudioSource* source = mAudioSource.Get();
  // A dead source handle and a source without a clip both give the empty string.
  if (source == nullptr || source->clip() == nullptr) { return {}; }
  return source->clip()->name();
}

void AudioTypeData::SetVolume(float volume) {
  // NaN is tested first because it would pass through std::clamp; 1.5 becomes 1 and -0.2 becomes
  // 0.
  mVolume = std::isnan(volume) ? 0.0F : std::clamp(volume, 0.0F, 1.0F);
}

}  // namespace game
