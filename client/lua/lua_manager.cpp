// The client's Lua state: limits, the script reader over the asset loader, owner tracking.
#include "client/lua/lua_manager.h"

#include "client/core/msg_center.h"
#include "client/diagnostics/log_w.h"
#include "client/lua/lua_export_lists.h"
#include "client/lua/lua_net_handler.h"
#include "client/lua/lua_owner.h"
#include "client/net/socket_manager.h"
#include "client/resources/res_assets.h"
#include "engine/assets/asset.h"
#include "engine/lua/lua_bind.h"
#include "engine/platform/config_store.h"
#include "engine/ui/ui_object.h"

namespace game {

// Sets up the client's Lua state and cleans up what scripts leave in the rest of the client. The
// limits come from the settings store: a memory setting of 64 becomes 64 << 20, or 67108864 bytes,
// and an out-of-range setting leaves the field as LuaLimits had it. OnCreate builds the host with
// them and opens the exports. Afterwards the manager records message ids per owner, socket event
// tokens and unparented UI objects, so each can be let go when its owner or the state does.
eng::lua::LuaLimits ReadLuaLimits() {
  const eng::ConfigStore& store = eng::ConfigStore::Process();
  eng::lua::LuaLimits limits;
  const int64_t instructions = store.GetInt("lua.max_instructions", limits.maxInstructions);
  if (instructions > 0) {
    limits.maxInstructions = instructions;
  } else {
    LogW::Warning("lua.max_instructions must be positive, not {0}: using {1}", instructions,
                  limits.maxInstructions);
  }
  constexpr int64_t kDefaultMiB = 64;
  constexpr int64_t kMaxMiB = 4096;
  const int64_t mib = store.GetInt("lua.max_memory_mb", kDefaultMiB);
  if (mib > 0 && mib <= kMaxMiB) {
    limits.maxMemoryBytes = static_cast<std::size_t>(mib) << 20;
  } else {
    LogW::Warning("lua.max_memory_mb must be 1 to {0}, not {1}: using {2}", kMaxMiB, mib, kDefaultMiB);
  }
  return limits;
}

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() {
  // Disconnected before the host is reset, so owners released while the state closes no longer
  // call into a manager being destroyed. The host is null if OnCreate never ran.
  if (host_) { host_->onOwnerReleased.Disconnect(release_token_); }
  if (SocketManager::HasInstance()) {
    for (uint64_t token : socketEvents_) { SocketManager::inst()->socketEvent.Remove(token); }
  }
  host_.reset();
  netHandlers_.clear();  // each leaves the socket client
}

void LuaManager::OnCreate() {
  // Scripts come through the asset loader, so its roots (shipped first, then downloaded, or the
  // order the update switched to) decide which copy runs.
  host_ = std::make_unique<eng::lua::LuaHost>(
      ReadLuaLimits(), [](const std::string& path, std::string& text, std::string& error) {
        eng::AssetHandle handle = ResAssets::Inst()->Loader().LoadSync(path, eng::AssetKind::Text);
        if (!handle.IsLoaded()) {
          error = handle.Error().empty() ? "cannot read " + path : handle.Error();
          return false;
        }
        text = handle.Get<eng::TextAsset>()->text();
        return true;
      });
  release_token_ = host_->onOwnerReleased.Connect([this](const void* owner) { ReleaseOwner(owner); });
  lua_State* L = host_->L();
  eng::lua::OpenCoreKinds(L);
  OpenMessageExports(L);
  OpenClientExports(L);
  OpenEngineExports(L);
  OpenNetExports(L);
  OpenServiceExports(L);
  // Last, because it works on the globals that the calls above have made.
  LuaCustomExport::Apply(L);
}

// Pruning happens only here, so an object that has since found a parent stays held, and counted by
// HeldUICount, until the next call. A null only prunes.
void LuaManager::HoldUI(std::shared_ptr<eng::ui::UIObject> obj) {
  // Those placed or disposed since are no longer the state's to keep.
  std::erase_if(heldUI_, [](const std::shared_ptr<eng::ui::UIObject>& o) {
    return o->parent() != nullptr || o->isDisposed();
  });
  if (obj) { heldUI_.push_back(std::move(obj)); }
}

void LuaManager::NoteRegistration(const void* owner, std::string_view id) { owners_[owner].emplace(id); }

void LuaManager::ForgetRegistration(const void* owner, std::string_view id) {
  const auto it = owners_.find(owner);
  if (it == owners_.end()) { return; }
  // Found with the string_view and erased by iterator, which avoids building a std::string.
  if (const auto at = it->second.find(id); at != it->second.end()) { it->second.erase(at); }
  // An owner without ids is dropped, so TrackedOwners counts only those with something registered.
  if (it->second.empty()) { owners_.erase(it); }
}

void LuaManager::ReleaseOwner(const void* owner) {
  const auto it = owners_.find(owner);
  if (it == owners_.end()) { return; }
  // The ids are moved out and the entry erased before the loop, so a NoteRegistration or
  // ForgetRegistration call made during it cannot alter the set being walked.
  const std::set<std::string, std::less<>> ids = std::move(it->second);
  owners_.erase(it);
  for (const std::string& id : ids) { MsgCenter::R(id, LuaOwner(owner)); }
}

}  // namespace game
