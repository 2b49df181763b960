// Battle sounds: a cue of the music table (AudioIndex::AUDIO_FIGHT_*) played once as an eFight
// sound, flat (2D) for what happens to the player and in the HUD, or following a scene object
// (3D) for what happens out in the stage. The music table's front (PlayByCfg) only plays music
// and clicks, so battle cues go to the audio manager directly.
#pragma once

namespace eng {
class GameObject;
}

namespace game {

class BattleSounds {
 public:
  // Heard up to this many metres from the listener (the far end of a stage is about 20 m).
  static constexpr float kMaxRange = 60.0F;

  // The source id, or -1 when the cue has no music-table row or no audio manager exists.
  static int Play2D(int audioIndex);
  // A null object plays the cue flat.
  static int Play3D(int audioIndex, eng::GameObject* obj);
};

}  // namespace game
