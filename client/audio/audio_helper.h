// The front the rest of the client plays sounds through: by id in the music table, stopped by
// type, and the global mute, which is stored in the player record.
#pragma once

#include <string>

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

  // The same stream; each element also plays audioIndex (not looping).
  template <class T>
  static eng::rx::Observable<T> DoAudio(const eng::rx::Observable<T>& source, int audioIndex, AudioType audioType) {
    return source.Do([audioIndex, audioType](const T&) { PlayByCfg(audioIndex, audioType, false); });
  }
};

}  // namespace game
