// A Lua function registered with the socket client for message ids: each data message of those
// ids calls it (protected) with the id and the body as a string. Owned by LuaManager for the
// run; unregistering only empties it, because the socket client may be walking a copy of its
// handler list that still names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/net/i_net_handler.h"
#include "engine/lua/lua_bind.h"

namespace game {

class LuaNetHandler final : public INetHandler {
 public:
  LuaNetHandler(eng::lua::LuaRef fn, std::string context)
      : fn_(std::move(fn)), context_(std::move(context)) {}
  // Leaves the socket client, when it still exists.
  ~LuaNetHandler() override;

  void OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) override;
  const std::vector<int32_t>& HandleMsgIds() const override { return ids_; }

  // Registers the ids not registered yet; unregisters ids (all when none are given).
  void Add(const std::vector<int32_t>& ids);
  void Remove(const std::vector<int32_t>& ids);
  void SetFunction(eng::lua::LuaRef fn, std::string context);

 private:
  eng::lua::LuaRef fn_;
  std::string context_;
  std::vector<int32_t> ids_;
};

}  // namespace game
