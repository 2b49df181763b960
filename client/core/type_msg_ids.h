// The message ids of the client: one string constant per message. The strings are the keys of
// the message center, shared with the scripted menus, so a few differ from the constant names
// on purpose ("panel_open", "ads_reward_view_none", "ui_score_refresh").
#pragma once

#include <string_view>

namespace game {

// Gives senders and listeners one compile-time spelling for each message key, so a mistyped
// constant name fails to compile, where a mistyped string would still build. The struct holds no
// state and needs no instance: code passes a constant to the message center, as SplashManager does
// to add its handler and later to remove it under the same id. As constexpr views of literals, the
// constants are ready before any static constructor runs, and their text lives as long as the
// process. Two constants with equal text would be one key, so the values must stay distinct.
struct TypeMsgIds {
  static constexpr std::string_view AUDIO_MUTE_ALL = "audio_mute_all";
  // The three POPUP_ ids say "panel" in their text, while the ALERT_ ids match their names.
  // Lowercasing this name would give "popup_open", which is a different key.
  static constexpr std::string_view POPUP_OPEN = "panel_open";
  static constexpr std::string_view POPUP_CLOS = "panel_clos";
  // Starts with the whole text of POPUP_CLOS, so keys have to be compared in full: a prefix test
  // for "panel_clos" would match this one too.
  static constexpr std::string_view POPUP_CLOS_ALL = "panel_clos_all";
  static constexpr std::string_view ALERT_OPEN = "alert_open";
  static constexpr std::string_view ALERT_CLOS = "alert_clos";
  static constexpr std::string_view LOAD_RES = "load_res";
  static constexpr std::string_view SOCKET_EVENT = "socket_event";
  static constexpr std::string_view DOT_ADS_AFTER_ADS = "dot_ads_after_ads";
  static constexpr std::string_view DOT_GAME_OPEN = "dot_game_open";
  static constexpr std::string_view DOT_GAME_FIRST_REGISTER = "dot_game_first_register";
  static constexpr std::string_view DOT_GAME_LOGIN = "dot_game_login";
  static constexpr std::string_view DOT_GAME_ROLE_LOGIN = "dot_game_role_login";
  static constexpr std::string_view DOT_GAME_ROLE_FIRST_CREATE = "dot_game_role_first_create";
  static constexpr std::string_view DOT_GAME_FIRST_OPEN = "dot_game_first_open";
  static constexpr std::string_view DOT_GAME_FIRST_ENTER_MAIN = "dot_game_first_enter_main";
  static constexpr std::string_view DOT_FIGHT_START = "dot_fight_start";
  static constexpr std::string_view DOT_FIGHT_WIN = "dot_fight_win";
  static constexpr std::string_view DOT_FIGHT_FAIL_SHOW = "dot_fight_fail_show";
  static constexpr std::string_view DOT_BUY_ROLE = "dot_buy_role";
  static constexpr std::string_view DOT_BUY_BALL = "dot_buy_ball";
  static constexpr std::string_view DOT_BUY_BAT = "dot_buy_bat";
  static constexpr std::string_view DOT_UNLOCK_ROLE = "dot_unlock_role";
  static constexpr std::string_view DOT_TRAIL_BAT = "dot_trail_bat";
  static constexpr std::string_view DOT_TRAIL_ROLE = "dot_trail_role";
  static constexpr std::string_view DOT_TRAIL_CARD = "dot_trail_card";
  static constexpr std::string_view DOT_LOTTERY_SHOW = "dot_lottery_show";
  static constexpr std::string_view DOT_LOTTERY_START = "dot_lottery_start";
  static constexpr std::string_view DOT_LOTTERY_RESULT = "dot_lottery_result";
  static constexpr std::string_view DOT_LOTTERY_DOUBLE = "dot_lottery_double";
  static constexpr std::string_view ADS_INIT = "ads_init";
  static constexpr std::string_view ADS_REWARD_VIDEO_SHOW = "ads_reward_video_show";
  static constexpr std::string_view ADS_REWARD_VIDEO_REWARD = "ads_reward_video_reward";
  static constexpr std::string_view ADS_REWARD_VIDEO_CLOSED = "ads_reward_video_closed";
  // The text has "view" where the three reward ids above have "video", so a search for
  // "ads_reward_video" does not find it.
  static constexpr std::string_view ADS_REWARD_VIDEO_NONE = "ads_reward_view_none";
  static constexpr std::string_view ADS_INTER_VIDEO_SHOW = "ads_inter_video_show";
  static constexpr std::string_view ADS_INTER_VIDEO_CLOSED = "ads_inter_video_closed";
  // SplashManager adds its handler in OnCreate, so the module must have been created through
  // Inst() before this is sent for the handler to run. Its destructor removes the handler under
  // the same id, but only while the message center still exists.
  static constexpr std::string_view SPLASH_NATIVE_HIDE = "splash_native_hide";
  static constexpr std::string_view GAME_START = "game_start";
  static constexpr std::string_view GAME_STOP = "game_stop";
  static constexpr std::string_view GAME_PAUSE = "game_pause";
  static constexpr std::string_view UI_START_BATTLE = "ui_start_battle";
  static constexpr std::string_view AUDIO_STOP_BG = "audio_stop_bg";
  static constexpr std::string_view AUDIO_START_BG = "audio_start_bg";
  static constexpr std::string_view ADS_REQUEST_REWARD_VIDEO = "ads_request_reward_video";
  static constexpr std::string_view ADS_REQUEST_INTER_VIDEO = "ads_request_inter_video";
  static constexpr std::string_view BATTLE_EFFECT_GOLD_COMPLETE = "battle_effect_gold_complete";
  static constexpr std::string_view BATTLE_GET_UI_GOLD_POS = "battle_get_ui_gold_pos";
  static constexpr std::string_view BATTLE_ENEMY_BE_KILL = "battle_enemy_be_kill";
  static constexpr std::string_view UI_CHANGE_SCENE_TO_BATTLE = "ui_change_scene_to_battle";
  static constexpr std::string_view UI_CHANGE_SCENE_TO_MAIN = "ui_change_scene_to_main";
  // A separate key from UI_START_BATTLE and UI_CHANGE_SCENE_TO_BATTLE; a listener added under one
  // of the three is not registered for the others.
  static constexpr std::string_view GAME_BATTLE_START = "game_battle_start";
  // The outcome of a battle (bool, true = win), sent just before GAME_BATTLE_END with the same
  // flag so the HUD opens the result panel first.
  static constexpr std::string_view GAME_BATTLE_RESULT = "game_battle_result";
  // Second of the pair: a won battle sends GAME_BATTLE_RESULT with true, then this with true.
  // Swapping them would let listeners here act before the result panel is open.
  static constexpr std::string_view GAME_BATTLE_END = "game_battle_end";
  static constexpr std::string_view GAME_WAVES_START = "game_waves_start";
  static constexpr std::string_view GAME_BATTLE_DISPOSE = "game_battle_dispose";
  static constexpr std::string_view LOADING_UI_UPDATE = "loading_ui_update";
  static constexpr std::string_view LOADING_UI_UPDATE_TXT = "loading_ui_update_txt";
  static constexpr std::string_view TRIGGER_ENTER_COLLIDER = "trigger_enter_collider";
  static constexpr std::string_view TRIGGER_EXIT_COLLIDER = "trigger_exit_collider";
  static constexpr std::string_view JOY_STICK_MOVE = "joy_stick_move";
  static constexpr std::string_view JOY_STICK_MOVE_END = "joy_stick_move_end";
  static constexpr std::string_view GET_IGNORE_UI_GAMEOBJECT = "get_ignore_ui_gameobject";
  static constexpr std::string_view ROLE_SELECTED = "role_selected";
  static constexpr std::string_view PLAYER_SAVE_DATA = "player_save_data";
  static constexpr std::string_view PLAYER_ADD_ITEM = "player_add_item";
  static constexpr std::string_view PLAYER_GET_ROOM_ID = "player_get_room_id";
  // Differs from PLAYER_GET_ROOM_ID by one letter in name and text. Both are valid keys of the
  // same type, so a mix-up compiles without complaint.
  static constexpr std::string_view PLAYER_SET_ROOM_ID = "player_set_room_id";
  static constexpr std::string_view PLAYER_GET_START_TOWER_ID = "player_get_start_tower_id";
  static constexpr std::string_view PLAYER_SET_START_TOWER_ID = "player_set_start_tower_id";
  static constexpr std::string_view PLAYER_GET_SELF_BATTLE_VO = "player_get_self_battle_vo";
  static constexpr std::string_view GAME_VIEW_LOCK = "game_view_lock";
  static constexpr std::string_view GAME_VIEW_UNLOCK = "game_view_unlock";
  static constexpr std::string_view UI_TIME_REFRESH = "ui_time_refresh";
  // The text says "score" though the name says TARGET. This and the POPUP_ and
  // ADS_REWARD_VIDEO_NONE ids are the five whose text is not simply the name in lower case.
  static constexpr std::string_view UI_TARGET_REFRESH = "ui_score_refresh";
  static constexpr std::string_view UI_NEW_PLAYER_SHOOT_UI = "ui_new_player_shoot_ui";
  static constexpr std::string_view UI_REFRESH_ENEMY_BLOOD_UI = "ui_refresh_enemy_blood_ui";
  static constexpr std::string_view UI_REFRESH_ENEMY_DEATH = "ui_refresh_enemy_death";
  static constexpr std::string_view UI_REFRESH_BE_HIT_RED = "ui_refresh_be_hit_red";
  static constexpr std::string_view UI_SHOW_OR_HIDE_RELOAD = "ui_show_or_hide_reload";
};

}  // namespace game
