// The product events ("dots"): which DOT_* message becomes which event name, shared by the
// attribution and analytics bridges so both send the same names in the same order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/msg_center.h"

namespace game {

enum class DotArgs {
  None,        // the event name as it stands
  Number,      // one integer (level or config id): name + the number in decimal
  LevelWaves,  // level and wave count: two events, name + level, then second name + waves
};

struct DotEvent {
  std::string_view msgId;
  DotArgs args;
  std::string_view name;
  std::string_view secondName;  // LevelWaves only
};

// In the order both bridges register their handlers.
const std::vector<DotEvent>& DotEvents();

// Registers one handler per dot under owner; send gets each event name.
void RegisterDots(Owner owner, const std::function<void(const std::string& event)>& send);
void RemoveDots(Owner owner);

}  // namespace game
