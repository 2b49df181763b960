// The one-outcome guard of a battle (see battle_end.h).
#include "client/battle/flow/battle_end.h"

#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"

namespace game {

namespace {
// Keeps the state of one battle in file-wide variables, so the static methods need no object and
// callers share the same answers. Begin resets them, then the first End or MarkEnded fixes the
// outcome, which holds until the next Begin or Forget.
bool g_ended = false;
bool g_running = false;
bool g_win = false;
int g_played_stage = 0;
int g_earned_gold = 0;
}  // namespace

void BattleEnd::Begin(int playedStageId) {
  g_ended = false;
  g_running = true;
  g_win = false;
  g_played_stage = playedStageId;
  g_earned_gold = 0;
}

int BattleEnd::PlayedStageId() { return g_played_stage; }

bool BattleEnd::MarkEnded(bool isSucc) {
  if (g_ended) { return false; }
  g_ended = true;
  g_running = false;
  g_win = isSucc;
  return true;
}

bool BattleEnd::End(bool isSucc) {
  if (g_ended) {
    LogW::Info("BattleEnd: the battle already ended ({0}); a later {1} is ignored", g_win ? "win" : "loss",
               isSucc ? "win" : "loss");
    return false;
  }
  // The flags change before the messages go out, so a handler that calls End again is refused and
  // one that asks IsWin gets this outcome.
  g_ended = true;
  g_running = false;
  g_win = isSucc;
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_RESULT, MsgArgs{isSucc});  // the HUD opens the result panel
  MsgCenter::N(TypeMsgIds::GAME_BATTLE_END, MsgArgs{isSucc});
  return true;
}

bool BattleEnd::IsEnded() { return g_ended; }

bool BattleEnd::IsWin() { return g_win; }

bool BattleEnd::IsRunning() { return g_running; }

void BattleEnd::AddEarnedGold(int gold) { g_earned_gold += gold; }

int BattleEnd::EarnedGold() { return g_earned_gold; }

void BattleEnd::Forget() {
  // Only the flags are cleared; the stage id and the earned gold stay readable.
  g_running = false;
  g_ended = false;
  g_win = false;
}

}  // namespace game
