// The dot table and its handlers.
#include "client/services/dot_events.h"

#include "client/core/type_msg_ids.h"

namespace game {

// Built once, on the first call, and shared afterwards. A row's position also goes into its
// callback key in RegisterDots, and its args decide which handler shape is registered and whether
// secondName is read.
const std::vector<DotEvent>& DotEvents() {
  using T = TypeMsgIds;
  // Event names are the services' own, letter for letter ("lottary", "ge_New_Login").
  static const std::vector<DotEvent> table{
      {T::DOT_GAME_FIRST_OPEN, DotArgs::None, "af_first_open", {}},
      {T::DOT_GAME_FIRST_ENTER_MAIN, DotArgs::None, "first_login", {}},
      {T::DOT_GAME_OPEN, DotArgs::None, "af_open", {}},
      {T::DOT_GAME_FIRST_REGISTER, DotArgs::None, "ge_New_Login", {}},
      {T::DOT_GAME_LOGIN, DotArgs::None, "af_Login", {}},
      {T::DOT_GAME_ROLE_LOGIN, DotArgs::None, "af_RoleLogin", {}},
      {T::DOT_GAME_ROLE_FIRST_CREATE, DotArgs::None, "af_Create_role", {}},
      {T::DOT_FIGHT_START, DotArgs::None, "game_battle", {}},
      {T::DOT_LOTTERY_SHOW, DotArgs::None, "lottary_open", {}},
      {T::DOT_LOTTERY_START, DotArgs::None, "lottary_start", {}},
      {T::DOT_LOTTERY_RESULT, DotArgs::None, "lottary_result", {}},
      {T::DOT_LOTTERY_DOUBLE, DotArgs::None, "reward_lottary_double", {}},
      {T::DOT_FIGHT_FAIL_SHOW, DotArgs::Number, "result_page_", {}},
      {T::DOT_FIGHT_WIN, DotArgs::LevelWaves, "level_", "level_wave_"},
      {T::DOT_BUY_ROLE, DotArgs::Number, "buy_role_", {}},
      {T::DOT_BUY_BALL, DotArgs::Number, "buy_ball_", {}},
      {T::DOT_BUY_BAT, DotArgs::Number, "buy_bat_", {}},
      {T::DOT_UNLOCK_ROLE, DotArgs::Number, "unlock_role_", {}},
      {T::DOT_TRAIL_BAT, DotArgs::None, "ad_trail_bat", {}},
      {T::DOT_TRAIL_ROLE, DotArgs::None, "ad_trail_role", {}},
      {T::DOT_TRAIL_CARD, DotArgs::None, "ad_card", {}},
  };
  return table;
}

void RegisterDots(Owner owner, const std::function<void(const std::string& event)>& send) {
  const auto& table = DotEvents();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const DotEvent& dot = table[i];
    // Built from the owner's pointer and the row index, so the rows of one owner get different
    // keys and the same owner and row give the same inputs each time.
    const CallbackId key = CallbackId::Token(owner.ptr, i);
    // The handlers run long after this loop, so they capture their own copies of the name and of
    // send.
    const std::string name(dot.name);
    switch (dot.args) {
      case DotArgs::None:
        MsgCenter::A(
            dot.msgId, owner, key, [send, name] { send(name); }, "Send" + name);
        break;
      // For DOT_BUY_ROLE with 7 the handler sends "buy_role_7".
      case DotArgs::Number:
        MsgCenter::A(
            dot.msgId, owner, key, [send, name](const int& n) { send(name + std::to_string(n)); },
            "Send" + name);
        break;
      // Level 12 with 5 waves sends "level_12" and then "level_wave_5", in that order.
      case DotArgs::LevelWaves: {
        const std::string second(dot.secondName);
        MsgCenter::A(
            dot.msgId, owner, key,
            [send, name, second](const int& level, const int& waves) {
              send(name + std::to_string(level));
              send(second + std::to_string(waves));
            },
            "Send" + name);
        break;
      }
    }
  }
}

// Goes by message id and owner, without the row keys, so it needs the same owner that was given to
// RegisterDots.
void RemoveDots(Owner owner) {
  for (const DotEvent& dot : DotEvents()) { MsgCenter::R(dot.msgId, owner); }
}

}  // namespace game
