// The front the rest of the client plays sounds through: by id in the music table, stopped by
// type, and the global mute, which is stored in the player record. The menus' music and sound
// switches are per-type mutes of the audio manager kept as two player prefs.
#pragma once

#include <string>
#include <string_view>

#include "client/audio/audio_type.h"
#include "engine/rx/observable.h"

namespace game {

class AudioHelper {
 public:
  // The music table row's path into sPath; false (and a warning) when the id has no row.
  static bool TryGetPath(int audioIndex, std::string& sPath);
  // The source id, or -1 when the id is unknown or the type is neither eBgm nor eButtonClick.
  // Music always loops, whatever isLoop says.
  static int PlayByCfg(int audioIndex, AudioType audioType, bool isLoop);
  static void StopBg();
  static void StopByType(AudioType audioType);
  // Listener volume 0 when muting, else GLOBAL_VOLUME; the player record keeps the flag.
  static void SetMute(bool isMute);

  // The settings menu's switches: music is eBgm, sound every other type. Each sets the audio
  // manager's per-type mute and stores it as a player pref (0/1), written at once so it
  // outlasts a crash; ApplyStoredMutes sets the manager from the stored prefs (the lobby does,
  // on every entry).
  static constexpr std::string_view kMusicMuteKey = "isMusicMute";
  static constexpr std::string_view kSoundMuteKey = "isSoundMute";
  static void SetMusicMute(bool mute);
  static void SetSoundMute(bool mute);
  static bool IsMusicMute();
  static bool IsSoundMute();
  static void ApplyStoredMutes();

  // The same stream; each element also plays audioIndex (not looping).
  template <class T>
  static eng::rx::Observable<T> DoAudio(const eng::rx::Observable<T>& source, int audioIndex,
                                        AudioType audioType) {
    return source.Do([audioIndex, audioType](const T&) { PlayByCfg(audioIndex, audioType, false); });
  }
};

}  // namespace game
