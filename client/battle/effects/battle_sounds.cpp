// Battle cues through the audio manager (see battle_sounds.h).
#include "client/battle/effects/battle_sounds.h"

#include <string>

#include "client/audio/audio_helper.h"
#include "client/audio/audio_manager.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"

namespace game {

// Looks up a cue's path in the music table and plays it once as a fight sound; an index without a
// usable path gives -1 and plays nothing.
int BattleSounds::Play2D(int audioIndex) {
  std::string path;
  if (!AudioHelper::TryGetPath(audioIndex, path) || path.empty()) { return -1; }
  return AudioManager::Inst()->PlayAudio2D(AudioType::eFight, path, false, 0.0F);
}

int BattleSounds::Play3D(int audioIndex, eng::GameObject* obj) {
  // Without an object there is no position to follow, so the cue falls back to flat playback.
  if (obj == nullptr) { return Play2D(audioIndex); }
  std::string path;
  if (!AudioHelper::TryGetPath(audioIndex, path) || path.empty()) { return -1; }
  return AudioManager::Inst()->PlayAudio3D(AudioType::eFight, path, obj, kMaxRange, false, 0.0F);
}

}  // namespace game
