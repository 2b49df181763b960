// Music-table lookups and the global mute.
#include "client/audio/audio_helper.h"

#include "app_settings/music_settings.h"
#include "client/audio/audio_manager.h"
#include "client/core/game_params.h"
#include "client/diagnostics/log_w.h"
#include "client/player/player_prefs_utils.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "engine/audio/audio_listener.h"

namespace game {

// Turns music table ids into audio manager calls and keeps the mute switches. A play looks up the
// row's path first and goes on only when the row exists. The global mute acts on the listener
// volume and the player record, while the music and sound switches act on the manager's types and
// are stored as prefs.
bool AudioHelper::TryGetPath(int audioIndex, std::string& sPath) {
  if (const AppSettings::MusicSetting* row = AppSettings::MusicSettings::Get(audioIndex)) {
    sPath = row->music;
    return true;
  }
  LogW::Warning("{0}号music不存在", audioIndex);
  return false;
}

int AudioHelper::PlayByCfg(int audioIndex, AudioType audioType, bool isLoop) {
  std::string path;
  if (!TryGetPath(audioIndex, path)) { return -1; }
  switch (audioType) {
    case AudioType::eButtonClick:
      return AudioManager::Inst()->PlayAudio2D(AudioType::eButtonClick, path, isLoop, 0.0F);
    case AudioType::eBgm:
      // Music shares one source per type, so a new track replaces the clip instead of sounding
      // beside it.
      return AudioManager::Inst()->PlayAudioOnly(AudioType::eBgm, path, true, 0.0F);
    default:
      return -1;
  }
}

void AudioHelper::StopBg() { AudioManager::Inst()->StopAudio(AudioType::eBgm); }

void AudioHelper::StopByType(AudioType audioType) { AudioManager::Inst()->StopAudio(audioType); }

void AudioHelper::SetMute(bool isMute) {
  eng::AudioListener::SetVolume(isMute ? 0.0F : GameParams::GLOBAL_VOLUME);
  VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
  if (player != nullptr && player->isMute.Value() != isMute) { player->isMute.SetValue(isMute); }
}

namespace {
constexpr AudioType kSoundTypes[] = {AudioType::eButtonClick, AudioType::eUI, AudioType::eFight};

void StoreFlag(std::string_view key, bool on) {
  // HasKey matters because a missing key reads as 0: the first store of false would otherwise look
  // already done.
  if (PlayerPrefsUtils::GetInt(key, 0) == (on ? 1 : 0) && PlayerPrefsUtils::HasKey(key)) { return; }
  PlayerPrefsUtils::SetInt(key, on ? 1 : 0);
  PlayerPrefsUtils::Save();  // a failed write is logged; the switch still holds for this run
}
}  // namespace

void AudioHelper::SetMusicMute(bool mute) {
  AudioManager::Inst()->MuteAudio(AudioType::eBgm, mute);
  StoreFlag(kMusicMuteKey, mute);
}

void AudioHelper::SetSoundMute(bool mute) {
  for (AudioType type : kSoundTypes) { AudioManager::Inst()->MuteAudio(type, mute); }
  StoreFlag(kSoundMuteKey, mute);
}

bool AudioHelper::IsMusicMute() { return PlayerPrefsUtils::GetInt(kMusicMuteKey, 0) != 0; }

bool AudioHelper::IsSoundMute() { return PlayerPrefsUtils::GetInt(kSoundMuteKey, 0) != 0; }

// MuteAudio creates a type's record when there is none, so mutes applied before the first sound
// also hold for sources made later.
void AudioHelper::ApplyStoredMutes() {
  AudioManager::Inst()->MuteAudio(AudioType::eBgm, IsMusicMute());
  const bool sound = IsSoundMute();
  for (AudioType type : kSoundTypes) { AudioManager::Inst()->MuteAudio(type, sound); }
}

}  // namespace game
