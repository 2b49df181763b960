// Lobby: first-entry modules, music, and the switch to the battle.
#include "client/game/states/state_game_lobby.h"

#include <utility>

#include "client/audio/audio_helper.h"
#include "client/audio/audio_type.h"
#include "client/battle/effects/effect_manager.h"
#include "client/battle/effects/hud_text_manager.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/flow/time_manager.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/hits/hit_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/scene/scenes_manager.h"
#include "client/battle/weapons/weapon_generate_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/lua/lua_menus.h"
#include "client/lua/menu_pause.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "client/resources/runtime_res_load_manager.h"
#include "client/ui/hint_manager.h"
#include "client/ui/tips_manager.h"
#include "client/ui/view_manager.h"

namespace game {

StateGameLobby::~StateGameLobby() { MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this); }

void StateGameLobby::InitOnlyOnce() {
  AbsStateGameView<ViewLobby>::InitOnlyOnce();
  HintManager::Inst()->Init(ViewManager::Inst()->HoldTipContainer());
  TipsManager::Inst()->Init(ViewManager::Inst()->HoldTipContainer());
  RuntimeResLoadManager::Inst()->PreInit();
  SelfBattlePlayerManager::Inst()->PreInit();
  EnemyGenerateManager::Inst()->PreInit();
  ExplosiveManager::Inst()->PreInit();
  WeaponGenerateManager::Inst()->PreInit();
  ScenesManager::Inst()->PreInit();
  HitManager::Inst()->PreInit();
  EffectManager::Inst()->PreInit();
  HudTextManager::Inst()->PreInit();
  TimeManager::Inst()->PreInit();
}

void StateGameLobby::ResetBgm() {
  bgAudioIndex = AudioIndex::AUDIO_BGM_LOBBY;
  // The record exists once the player module has loaded it (Load state); without it there
  // is no stored flag to apply.
  if (ProxyPlayer::HasInstance() && ProxyPlayer::Inst()->VOPlayer() != nullptr) {
    AudioHelper::SetMute(ProxyPlayer::Inst()->VOPlayer()->isMute.Value());
  }
  AudioHelper::ApplyStoredMutes();  // the settings menu's music and sound switches
  AbsStateGameView<ViewLobby>::ResetBgm();
}

void StateGameLobby::Enter(std::any param) {
  AbsStateGameView<ViewLobby>::Enter(std::move(param));
  ShowView();
  // A menu's pause never outlasts the battle it was opened over.
  MenuPause::Set(false);
  // The scripted menus: started on the first entry (the lobby script on the view's object),
  // told of every entry.
  if (ViewLobby* lobby_view = View()) { LuaMenus::Inst()->Start(lobby_view->ViewObject()); }
  LuaMenus::Inst()->OnLobbyShow();
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this);
  MsgCenter::A(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this, this, &StateGameLobby::OnChangeSceneToBattle,
               "OnChangeSceneToBattle");
}

void StateGameLobby::Exit() {
  HideView();
  MsgCenter::R(TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE, this);
  AbsStateGameView<ViewLobby>::Exit();
}

void StateGameLobby::OnChangeSceneToBattle() { SwitchState(TypeStateGame::Battle); }

}  // namespace game
