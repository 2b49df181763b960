// A battle ends once: the first outcome (the HUD's win or the player's death) is announced with
// GAME_BATTLE_RESULT, on which the HUD opens its result panel, and then GAME_BATTLE_END; any
// later outcome of the same battle is dropped, so no second panel opens and the battle modules
// never reset twice. Begin() arms it for the next battle.
#pragma once

namespace game {

class BattleEnd {
 public:
  // A new battle of stage playedStageId starts (the battle HUD's show).
  static void Begin(int playedStageId);
  // The stage id the current (or last) battle was started with; 0 before the first battle.
  // The player record's level advances in place when a win is shown, so this is the one to
  // count the next stage from.
  static int PlayedStageId();
  // Marks the battle ended with that outcome without opening a panel or sending anything (an
  // outside sender raised GAME_BATTLE_END). False, and nothing changes, when it had ended.
  static bool MarkEnded(bool isSucc);
  // The first call of a battle sends GAME_BATTLE_RESULT and then GAME_BATTLE_END, both with
  // isSucc; later calls do nothing and return false.
  static bool End(bool isSucc);
  static bool IsEnded();
  // Begun and not yet ended: a second start of the same battle is refused.
  static bool IsRunning();
  // No battle is under way any more (the client ends); the next Begin starts afresh.
  static void Forget();
  // Whether the first outcome was a win; meaningful once IsEnded().
  static bool IsWin();
  // Gold the kills of the running (or last) battle are worth, counted as each kill happens
  // (the coins land later); back to 0 at Begin.
  static void AddEarnedGold(int gold);
  static int EarnedGold();
};

}  // namespace game
