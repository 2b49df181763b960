// Init: the core modules in their start-up order, the analytics messages, then Load.
//
// The engine paces frames at its own fixed rate and has no screen-sleep setting, so the frame
// rate and keep-awake steps have nothing to set here. The services step runs right after the
// core modules: the bridges need the message center and the scheduler, and must exist before
// Enter raises the start-up dots and before Load schedules the splash hiding.
#include "client/game/states/state_game_init.h"

#include <utility>

#include "client/core/msg_center.h"
#include "client/core/splash_manager.h"
#include "client/core/type_msg_ids.h"
#include "client/lua/lua_manager.h"
#include "client/net/gateway_manager.h"
#include "client/player/proxy_player.h"
#include "client/resources/res_assets.h"
#include "client/resources/res_load_helper.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_manager.h"
#include "client/resources/tz_loader.h"
#include "client/services/sdk_ad_mob.h"
#include "client/services/sdk_analytics.h"
#include "client/services/sdk_apps_flyer.h"
#include "client/timing/coroutine_manager.h"
#include "client/timing/refresh_manager.h"
#include "client/timing/schedule_manager.h"
#include "client/ui/popup_alert_manager.h"
#include "client/ui/popup_manager.h"
#include "client/ui/view_manager.h"

namespace game {

void StateGameInit::InitOnlyOnce() {
  // Resources inside the application package win over downloaded copies.
  ResAssets::Inst()->SetPriority(eng::RootPriority::PackageFirst);
  RegisterTzLoader();

  CoroutineManager::Inst()->PreInit();
  ScheduleManager::Inst()->PreInit();
  RefreshManager::Inst()->PreInit();
  ViewManager::Inst()->PreInit();
  PopupManager::Inst()->Init(ViewManager::Inst());
  PopupAlertManager::Inst()->Init(ViewManager::Inst());
  ResLoadMsgManager::Inst()->Init(ResLoadHelper::Inst());
  ResManager::Inst()->PreInit();
  GatewayManager::Inst()->PreInit();
  // The Lua state exists from start-up (its scripts load through the asset loader, whose
  // roots are set above), so every script and export is ready before the first menu.
  LuaManager::Inst()->PreInit();
  InitSdk();

  AbsStateGameView<ViewInit>::InitOnlyOnce();
}

void StateGameInit::InitSdk() {
  SDKAppsFlyer::Inst()->PreInit();
  SDKAnalytics::Inst()->PreInit();
  SplashManager::Inst()->PreInit();
  SDKAdMob::Inst()->PreInit();
}

void StateGameInit::Enter(std::any param) {
  AbsStateGameView<ViewInit>::Enter(std::move(param));
  CheckDot();
  SwitchState(TypeStateGame::Load);
}

void StateGameInit::CheckDot() {
  if (!ProxyPlayer::HasLocalPlayer()) { MsgCenter::N(TypeMsgIds::DOT_GAME_FIRST_OPEN); }
  MsgCenter::N(TypeMsgIds::DOT_GAME_OPEN);
  MsgCenter::N(TypeMsgIds::DOT_GAME_LOGIN);
  MsgCenter::N(TypeMsgIds::DOT_GAME_ROLE_LOGIN);
}

}  // namespace game
