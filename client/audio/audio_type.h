// The audio manager's vocabulary: the four audio types (each with its own mute, volume, stop
// flag and sources), how a source is placed and shared, a source's state, and the music-table
// ids the client starts by name.
#pragma once

#include <string_view>

namespace game {

enum class AudioType { eBgm = 0, eButtonClick = 1, eUI = 2, eFight = 3 };

enum class AudioSpaceType { e2D = 0, e3D = 1 };

enum class AudioCreateType {
  eOnly = 0,  // one shared source per type, reused for every play
  eNew = 1,   // a free source of the same kind is reused, otherwise a new one is made
};

enum class AudioSourceState {
  eIdel = 0,   // free
  eReady = 1,  // reserved for a play whose clip is on its way
  ePlay = 2,   // playing
};

// The enumeration name ("eBgm"), used in source object names.
std::string_view AudioTypeName(AudioType type);

// Ids of the music table (music.k) that the client plays by constant.
struct AudioIndex {
  static constexpr int AUDIO_BGM_LOBBY = 1;      // lobby music
  static constexpr int AUDIO_STATIC_BUTTON = 7;  // the UI toolkit's default button click
};

}  // namespace game
