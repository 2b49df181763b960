// Shared behaviour of the game states: first-entry set-up, view and background music.
#include "client/game/states/abs_state_game.h"

#include "client/audio/audio_helper.h"
#include "client/audio/audio_manager.h"
#include "client/game/game_manager.h"
#include "engine/audio/audio_listener.h"

namespace game {

void AbsStateGame::InitOnlyOnce() { view = CreateStateView(); }

void AbsStateGame::Enter(std::any /*param*/) {
  if (!initedOnlyOnce) {
    initedOnlyOnce = true;
    InitOnlyOnce();
  }
  ResetBgm();
}

void AbsStateGame::ResetBgm() {
  if (bgAudioIndex == -1) { return; }
  GameManager* gm = GameManager::Inst();
  // The same id means the music is already playing (Lobby -> Battle -> Lobby): leave it.
  if (bgAudioIndex == gm->LastBgAudioIndex) { return; }
  gm->LastBgAudioIndex = bgAudioIndex;
  AudioHelper::PlayByCfg(bgAudioIndex, AudioType::eBgm, false);
}

void AbsStateGame::ClearBgm() {
  if (bgAudioIndex == -1) { return; }
  GameManager::Inst()->LastBgAudioIndex = -1;
  AudioManager::Inst()->StopAndDisposeAudio(AudioType::eBgm);
}

void AbsStateGame::SwitchState(TypeStateGame state) { GameManager::Inst()->SwitchState(state, {}); }

void AbsStateGame::ShowView() {
  if (view != nullptr) { view->Show(); }
}

void AbsStateGame::HideView() {
  if (view != nullptr) { view->Hide(); }
}

}  // namespace game
