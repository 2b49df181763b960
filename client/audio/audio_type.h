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
  // Battle cues, played as eFight sounds at their moment (client/battle/effects/battle_sounds.h).
  static constexpr int AUDIO_FIGHT_SHOT = 3;        // the player fires
  static constexpr int AUDIO_FIGHT_ENEMY_SHOT = 4;  // an enemy fires, from where it stands
  static constexpr int AUDIO_FIGHT_IMPACT = 5;      // a shot lands on an enemy or on the player
  static constexpr int AUDIO_FIGHT_EXPLOSION = 6;   // an explosive blows up, where it stood
  static constexpr int AUDIO_FIGHT_RELOAD = 8;      // the player starts reloading
  static constexpr int AUDIO_FIGHT_COIN = 9;        // a kill's gold reaches the counter
  static constexpr int AUDIO_FIGHT_WIN = 10;        // the success panel opens
  static constexpr int AUDIO_FIGHT_LOSE = 11;       // the fail panel opens
};

}  // namespace game
