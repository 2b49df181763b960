// Lua exports of the socket client (Net.SocketManager: connect, send bytes, connection events,
// net handlers for message ids), the gateway (Net.GatewayManager) and the version checker
// (GameVersion.VersionChecker: check and update as tasks with Lua callbacks).
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/lua/lua_manager.h"
#include "client/lua/lua_net_handler.h"
#include "client/net/gateway_manager.h"
#include "client/net/socket_data.h"
#include "client/net/socket_manager.h"
#include "client/net/vo_server_info.h"
#include "client/ui/global_helper.h"
#include "client/update/version_checker.h"
#include "client/update/vo_upgrade.h"
#include "engine/lua/lua_bind.h"

namespace game {

// [SECTION] Net handlers

LuaNetHandler::~LuaNetHandler() {
  // The socket manager was given this object's raw pointer, so the ids must be taken back before
  // the object goes. HasInstance covers a shutdown in which the manager is already gone.
  if (SocketManager::HasInstance() && !ids_.empty()) {
    SocketManager::inst()->UnRegistNetMessages(this, ids_);
  }
}

// Calls the script's function with the message id and the body as a Lua string. Errors in the
// script are caught by the protected call and do not reach the socket code.
void LuaNetHandler::OnNetMessage(int32_t msgId, const std::vector<uint8_t>& msgBody) {
  lua_State* L = fn_.state();
  if (L == nullptr) { return; }
  struct Call {
    const eng::lua::LuaRef* fn;
    int32_t id;
    // Borrowed from the caller for the length of this call.
    const std::vector<uint8_t>* body;
  } call{&fn_, msgId, &msgBody};
  eng::lua::LuaHost::From(L)->Protected(
      [](lua_State* s, void* data) {
        const Call& c = *static_cast<const Call*>(data);
        c.fn->Push(s);
        lua_pushinteger(s, c.id);
        // Lua copies the bytes, so a script may keep the body after the message is gone. The
        // explicit length keeps zero bytes in binary data.
        lua_pushlstring(s, reinterpret_cast<const char*>(c.body->data()), c.body->size());
        lua_call(s, 2, 0);
      },
      &call, context_);
}

// Registers only ids that this handler does not have yet, so repeated calls do not register it
// twice. With ids_ holding 5, Add of 5, 7, 7 registers 7 alone.
void LuaNetHandler::Add(const std::vector<int32_t>& ids) {
  std::vector<int32_t> fresh;
  for (int32_t id : ids) {
    if (std::find(ids_.begin(), ids_.end(), id) == ids_.end() &&
        std::find(fresh.begin(), fresh.end(), id) == fresh.end()) {
      // Checked against both lists: ids_ catches earlier calls, fresh catches duplicates within
      // this one.
      fresh.push_back(id);
    }
  }
  if (fresh.empty()) { return; }
  SocketManager::inst()->RegistNetMessages(this, fresh);
  // Recorded after the manager has taken them, so ids_ lists what the destructor has to give back.
  ids_.insert(ids_.end(), fresh.begin(), fresh.end());
}

// An empty list stands for every id the handler has. With ids_ holding 5, 7, 9, Remove of 7 leaves
// 5 and 9, and Remove of an empty list leaves none.
void LuaNetHandler::Remove(const std::vector<int32_t>& ids) {
  // This has to be a copy: the erase below changes ids_ while it still looks ids up in gone.
  const std::vector<int32_t> gone = ids.empty() ? ids_ : ids;
  SocketManager::inst()->UnRegistNetMessages(this, gone);
  std::erase_if(ids_, [&](int32_t id) { return std::find(gone.begin(), gone.end(), id) != gone.end(); });
}

// Changes the function behind the handler without touching its ids: the manager knows the handler
// object, not the Lua function, so the registrations stay in force.
void LuaNetHandler::SetFunction(eng::lua::LuaRef fn, std::string context) {
  fn_ = std::move(fn);
  context_ = std::move(context);
}

namespace {

using eng::lua::Args;

// A message id or a sequence of them at position pos.
std::vector<int32_t> ReadIds(lua_State* L, const Args& a, int pos) {
  std::vector<int32_t> ids;
  // Anything but a table is read as one id, so a value that is not an int gets the usual argument
  // error from Int.
  if (lua_type(L, a.Index(pos)) != LUA_TTABLE) {
    ids.push_back(a.Int(pos));
    return ids;
  }
  const int t = a.Index(pos);
  // luaL_len follows a __len metamethod, while the reads below are raw and skip __index. A hole in
  // the sequence reads as nil and is reported as a bad element.
  const lua_Integer n = luaL_len(L, t);
  for (lua_Integer i = 1; i <= n; ++i) {
    lua_rawgeti(L, t, i);
    int64_t v = 0;
    // The range is that of int32_t, so the cast below loses nothing. The element stays on the
    // stack until after the check, because the error text describes it.
    if (!eng::lua::ExactInt(L, -1, INT32_MIN, INT32_MAX, &v)) {
      luaL_error(L, "%s: argument %d: element %d: expected int, got %s", a.fn(), pos, static_cast<int>(i),
                 eng::lua::DescribeValue(L, -1).c_str());
    }
    lua_pop(L, 1);
    ids.push_back(static_cast<int32_t>(v));
  }
  return ids;
}

// Finds or makes the one handler of a Lua function, keyed by the function's address. Registering
// the same function again adds ids to the same handler.
LuaNetHandler& HandlerFor(lua_State* L, int fn_idx) {
  auto& handlers = LuaManager::Inst()->NetHandlers();
  const void* key = lua_topointer(L, fn_idx);
  const std::string context = "net handler (" + eng::lua::LuaHost::FunctionWhere(L, fn_idx) + ")";
  auto it = handlers.find(key);
  if (it == handlers.end()) {
    // The map owns the handler through a unique_ptr, so the object stays where it is when the map
    // changes; the socket manager relies on that, as it works with its address.
    it = handlers.emplace(key, std::make_unique<LuaNetHandler>(eng::lua::LuaRef(L, fn_idx), context)).first;
  } else {
    // The same address may now be another function: the handler follows the one given.
    it->second->SetFunction(eng::lua::LuaRef(L, fn_idx), context);
  }
  return *it->second;
}

// A table of the update status record.
void PushUpgrade(lua_State* L, const VOUpgrade& u) {
  // Room for the eight fields set below. The table is a copy: a script that writes to it does not
  // change the record.
  lua_createtable(L, 0, 8);
  // Passed as a number, which scripts compare with GameVersion.EClientStatus.
  lua_pushinteger(L, static_cast<int>(u.status));
  lua_setfield(L, -2, "status");
  lua_pushstring(L, u.notice.c_str());
  lua_setfield(L, -2, "notice");
  lua_pushstring(L, u.clientUrl.c_str());
  lua_setfield(L, -2, "clientUrl");
  lua_pushinteger(L, u.downloadSize);
  lua_setfield(L, -2, "downloadSize");
  lua_pushinteger(L, u.downloadFileNum);
  lua_setfield(L, -2, "downloadFileNum");
  lua_pushstring(L, u.currentFileName.c_str());
  lua_setfield(L, -2, "currentFileName");
  lua_pushinteger(L, u.currentFileTotalSize);
  lua_setfield(L, -2, "currentFileTotalSize");
  lua_pushinteger(L, u.currentFileDownloadedSize);
  lua_setfield(L, -2, "currentFileDownloadedSize");
}

// The one way update results reach Lua: the end of a check, each progress step and the end of an
// update all come through here, every time with a new table.
void CallWithUpgrade(const eng::lua::LuaRef& fn, const std::string& context, const VOUpgrade& u) {
  lua_State* L = fn.state();
  // A script may leave its callback out, in which case the reference is empty and the call is
  // skipped.
  if (L == nullptr || !fn.IsLive()) { return; }
  struct Call {
    const eng::lua::LuaRef* fn;
    const VOUpgrade* u;
  } call{&fn, &u};
  eng::lua::LuaHost::From(L)->Protected(
      [](lua_State* s, void* data) {
        const Call& c = *static_cast<const Call*>(data);
        c.fn->Push(s);
        PushUpgrade(s, *c.u);
        lua_call(s, 1, 0);
      },
      &call, context);
}

// The shared status record between a check and the update that follows it.
std::shared_ptr<VOUpgrade>& LastCheck() {
  // Null until the first CheckUpgrade; each later check puts a new record here.
  static std::shared_ptr<VOUpgrade> status;
  return status;
}

// The parameters are taken by value because the coroutine outlives the call that starts it; its
// frame then keeps the record and the callback alive across the wait.
eng::Routine RunCheck(std::shared_ptr<VOUpgrade> status, eng::lua::LuaRef done, std::string context) {
  // The routine waits here while the check fills the record, so done sees the result and not the
  // starting values.
  co_yield VersionChecker::Inst()->CheckUpgrade(status);
  CallWithUpgrade(done, context, *status);
}

eng::Routine RunUpdate(std::shared_ptr<VOUpgrade> status, eng::lua::LuaRef progress, eng::lua::LuaRef done,
                       std::string context) {
  VersionChecker::ProgressFn on_progress;
  // Without a progress function on_progress stays empty.
  if (progress.IsLive()) {
    // The captures are copies, so the callback does not depend on this routine's locals. The added
    // word tells progress errors from those of the final callback in the log.
    on_progress = [progress, context](VOUpgrade& u) { CallWithUpgrade(progress, context + " progress", u); };
  }
  co_yield VersionChecker::Inst()->UpdateResource(status, std::move(on_progress));
  CallWithUpgrade(done, context, *status);
}

// Only a missing argument gives an empty reference; one that is present has to pass the function
// check.
eng::lua::LuaRef OptFunction(lua_State* L, const Args& a, int pos) {
  if (!a.Has(pos)) { return {}; }
  return eng::lua::LuaRef(L, a.Function(pos));
}

}  // namespace

// Fills the global Net and GameVersion tables in the given state. Each block pushes one table,
// fills it and pops it, so the stack ends as it began.
void OpenNetExports(lua_State* L) {
  eng::lua::PushGlobalTable(L, "Net.SocketStatus");
  // OnEvent hands scripts the C++ SocketStatus as a plain number, so these values have to agree
  // with that enum; a change there needs the same change here.
  for (const auto& [name, value] : {std::pair{"Connected", 1},
                                    {"Disconnect", 2},
                                    {"Connecting", 3},
                                    {"ConnectError", 4},
                                    {"Closed", 5}}) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "Net.SocketManager");
  eng::lua::SetFunctions(
      L, {{"Connect",
           [](lua_State* s) {
             const Args a(s, "Net.SocketManager.Connect");
             const std::string host = a.String(1);
             const int port = a.Int(2);
             // Checked here, so a script gets an error naming the argument: 0 and 65536 are
             // refused, 1 and 65535 pass.
             if (port < 1 || port > 65535) { a.Fail(2, "port 1 to 65535"); }
             SocketManager::inst()->Connect(host, port);
             return 0;
           }},
          {"Disconnect",
           [](lua_State*) {
             SocketManager::inst()->Disconnect(nullptr);
             return 0;
           }},
          // Send(bytes): the Lua string's bytes, as one frame body.
          {"Send",
           [](lua_State* s) {
             // The local string keeps the bytes alive while the span below looks at them.
             const std::string bytes = Args(s, "Net.SocketManager.Send").String(1);
             SocketManager::inst()->SendMessage(
                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
             return 0;
           }},
          // RegistNetMessages(id or {ids}, fn(msgId, body)).
          {"RegistNetMessages",
           [](lua_State* s) {
             const Args a(s, "Net.SocketManager.RegistNetMessages");
             // The ids are read before the handler is looked up, so a bad list raises its error
             // without leaving a new handler in the map.
             const std::vector<int32_t> ids = ReadIds(s, a, 1);
             HandlerFor(s, a.Function(2)).Add(ids);
             return 0;
           }},
          // UnRegistNetMessages(id or {ids} or nil, fn): nil drops every id of fn.
          {"UnRegistNetMessages",
           [](lua_State* s) {
             const Args a(s, "Net.SocketManager.UnRegistNetMessages");
             const int fn_idx = a.Function(2);
             auto& handlers = LuaManager::Inst()->NetHandlers();
             // Only looks the function up and never makes a handler: dropping a function that was
             // not registered does nothing.
             const auto it = handlers.find(lua_topointer(s, fn_idx));
             if (it != handlers.end()) {
               // The handler stays in the map even with no ids left, and HandlerFor reuses it if
               // the function is registered again.
               it->second->Remove(a.Has(1) ? ReadIds(s, a, 1) : std::vector<int32_t>{});
             }
             return 0;
           }},
          // OnEvent(fn(status)): connection events; returns a token for RemoveEvent.
          {"OnEvent",
           [](lua_State* s) {
             const Args a(s, "Net.SocketManager.OnEvent");
             eng::lua::LuaRef fn(s, a.Function(1));
             const std::string context =
                 "socket event (" + eng::lua::LuaHost::FunctionWhere(s, a.Index(1)) + ")";
             // The thread that registers is taken as the main thread, since scripts run on it; the
             // callback compares against this captured id.
             const std::thread::id main = std::this_thread::get_id();
             // The lambda holds its own reference to the function, so the script need not keep it;
             // it goes when the event is removed by its token.
             const uint64_t token =
                 SocketManager::inst()->socketEvent.Add([fn, context, main](SocketStatus st) {
                   // Events are raised on the main thread; Lua is never entered from another one.
                   if (std::this_thread::get_id() != main) { return; }
                   lua_State* state = fn.state();
                   if (state == nullptr) { return; }
                   struct Call {
                     const eng::lua::LuaRef* fn;
                     int status;
                   } call{&fn, static_cast<int>(st)};
                   eng::lua::LuaHost::From(state)->Protected(
                       [](lua_State* t, void* data) {
                         const Call& c = *static_cast<const Call*>(data);
                         c.fn->Push(t);
                         lua_pushinteger(t, c.status);
                         lua_call(t, 1, 0);
                       },
                       &call, context);
                 });
             // LuaManager keeps the token as well, so RemoveEvent must clear it in both places.
             LuaManager::Inst()->NoteSocketEvent(token);
             lua_pushinteger(s, static_cast<lua_Integer>(token));
             return 1;
           }},
          {"RemoveEvent",
           [](lua_State* s) {
             // The token left as a signed Lua integer; casting the 64-bit value back restores the
             // same bits, even for one above the signed range.
             const auto token = static_cast<uint64_t>(Args(s, "Net.SocketManager.RemoveEvent").Int64(1));
             SocketManager::inst()->socketEvent.Remove(token);
             LuaManager::Inst()->ForgetSocketEvent(token);
             return 0;
           }},
          {"MsgCount", [](lua_State* s) {
             lua_pushinteger(s, static_cast<lua_Integer>(SocketManager::inst()->MsgCount()));
             return 1;
           }}});
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "Net.GatewayManager");
  eng::lua::SetFunctions(
      L, {// TryConnectServer(host, port) or TryConnectServer("address:label:port").
          {"TryConnectServer",
           [](lua_State* s) {
             const Args a(s, "Net.GatewayManager.TryConnectServer");
             VOServerInfo info;
             // The argument count picks the form: two or more are read as host and port, one as a
             // whole entry to be parsed.
             if (a.Count() >= 2) {
               info.ip = a.String(1);
               info.port = a.Int(2);
               if (info.port < 1 || info.port > 65535) { a.Fail(2, "port 1 to 65535"); }
             } else {
               std::string error;
               const auto parsed = VOServerInfo::FromEntry(a.String(1), &error);
               if (!parsed) {
                 // luaL_error does not return, so info is filled in only from an entry that
                 // parsed.
                 return luaL_error(s, "Net.GatewayManager.TryConnectServer: argument 1: %s", error.c_str());
               }
               info = *parsed;
             }
             GatewayManager::Inst()->TryConnectServer(info);
             return 0;
           }},
          {"Status", [](lua_State* s) {
             lua_pushinteger(s, static_cast<int>(GatewayManager::Inst()->Status()));
             return 1;
           }}});
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "GameVersion.EClientStatus");
  // PushUpgrade passes the record's status as a bare number, so these values must follow the C++
  // enum behind it.
  for (const auto& [name, value] :
       {std::pair{"Checking", 0}, {"OK", 1}, {"NeedNewClient", 2}, {"NeedResources", 3}, {"Error", 4}}) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "GameVersion.VersionChecker");
  eng::lua::SetFunctions(
      L, {// CheckUpgrade(fn(status)): runs the check as a task; fn gets the status record.
          {"CheckUpgrade",
           [](lua_State* s) {
             const Args a(s, "GameVersion.VersionChecker.CheckUpgrade");
             // Read first, so a wrong argument raises its error before the previous check's record
             // is replaced.
             eng::lua::LuaRef done = OptFunction(s, a, 1);
             // A new record for each check: a routine still running holds the earlier one by its
             // own pointer and is not disturbed.
             LastCheck() = std::make_shared<VOUpgrade>();
             const eng::RoutineHandle h =
                 GlobalHelper::StartCoroutine(RunCheck(LastCheck(), std::move(done), "version check"));
             lua_pushinteger(s, static_cast<lua_Integer>(h.id));
             return 1;
           }},
          // UpdateResource(onProgress, onDone): after a check that said NeedResources.
          {"UpdateResource", [](lua_State* s) {
             const Args a(s, "GameVersion.VersionChecker.UpdateResource");
             // The update works on the record a check made, so CheckUpgrade has to be called
             // first.
             if (!LastCheck()) {
               return luaL_error(s, "GameVersion.VersionChecker.UpdateResource: no check has run");
             }
             eng::lua::LuaRef progress = OptFunction(s, a, 1);
             eng::lua::LuaRef done = OptFunction(s, a, 2);
             // The routine shares the record of the latest check, so the update starts from what
             // that check found.
             const eng::RoutineHandle h = GlobalHelper::StartCoroutine(
                 RunUpdate(LastCheck(), std::move(progress), std::move(done), "resource update"));
             // The task's id goes back at once; the outcome comes later through onDone.
             lua_pushinteger(s, static_cast<lua_Integer>(h.id));
             return 1;
           }}});
  lua_pop(L, 1);
}

}  // namespace game
