// Lua exports of the log sink (DebugLog: switches, the sink's own messages, module buffers,
// uploads) and of the ads requests (Core.Sdk.Ads: a Lua callback gets the outcome). Analytics
// events need no export of their own: scripts raise the dot_ message ids through MsgCenter.
#include <memory>
#include <string>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/debug_log.h"
#include "client/lua/lua_manager.h"
#include "engine/lua/lua_bind.h"
#include "engine/rx/observable.h"

namespace game {

namespace {

using eng::lua::Args;

// Publishes the log sink and the ads requests to Lua as global tables of numbers and functions.
// The log bindings read their arguments through Args and forward to DebugLog at once, with targets
// and levels range-checked before they are cast to their enums. An ads request instead finishes
// later: RequestAd keeps the Lua function in a reference, Follow holds the subscription to the
// answer stream, and CallBack runs the function under protection when a value arrives.
// OpenServiceExports builds the tables and leaves the Lua stack balanced.
OutputTarget ReadTarget(const Args& a, int pos) {
  const int v = a.Int(pos);
  if (v < 0 || v > 4) { a.Fail(pos, "OutputTarget (0 to 4)"); }
  return static_cast<OutputTarget>(v);
}

OutputLevel ReadLevel(const Args& a, int pos) {
  // The range is narrower than a target's: 4 is accepted by ReadTarget but rejected here.
  const int v = a.Int(pos);
  if (v < 0 || v > 3) { a.Fail(pos, "OutputLevel (0 to 3)"); }
  return static_cast<OutputLevel>(v);
}

// Calls fn with the pushed value (or nothing) under protection.
void CallBack(const eng::lua::LuaRef& fn, const std::string& context, const bool* value) {
  lua_State* L = fn.state();
  if (L == nullptr) { return; }
  // The lambda below captures nothing, so the function and the optional value reach it through the
  // data pointer.
  struct Call {
    const eng::lua::LuaRef* fn;
    const bool* value;
  } call{&fn, value};
  eng::lua::LuaHost::From(L)->Protected(
      [](lua_State* s, void* data) {
        const Call& c = *static_cast<const Call*>(data);
        c.fn->Push(s);
        if (c.value != nullptr) { lua_pushboolean(s, *c.value ? 1 : 0); }
        // The argument count must match what was pushed: one for a reward answer, none when value
        // is null.
        lua_call(s, c.value != nullptr ? 1 : 0, 0);
      },
      &call, context);
}

// Subscribes to an answer stream until it ends; the subscription keeps itself until then.
template <class T, class OnValue>
bool Follow(const eng::rx::Observable<T>& stream, OnValue on_value) {
  // A null stream means there is nothing to subscribe to, so the caller learns that no answer will
  // come.
  if (stream.IsNull()) { return false; }
  // The stream's callbacks share this holder through done, which keeps the subscription alive
  // after Follow returns. Resetting it on an error or on completion breaks that cycle and lets the
  // subscription go.
  auto keep = std::make_shared<eng::rx::Disposable>();
  auto done = [keep] { keep->reset(); };
  *keep = stream.Subscribe([on_value](const T& v) { on_value(v); }, [done](eng::rx::Error) { done(); }, done);
  return true;
}

int RequestAd(lua_State* L, bool reward) {
  const char* fn_name = reward ? "Core.Sdk.Ads.RequestRewardVideo" : "Core.Sdk.Ads.RequestInterVideo";
  const Args a(L, fn_name);
  // The reference keeps the function from being collected, since the answer may come after this
  // call has returned and its stack slot is gone.
  eng::lua::LuaRef fn(L, a.Function(1));
  // Built now, while the function is still at stack index 1, so that an error in a later callback
  // can say where the function was defined.
  const std::string context =
      std::string(fn_name) + " callback (" + eng::lua::LuaHost::FunctionWhere(L, 1) + ")";
  bool answered = false;
  if (reward) {
    // The lambda holds its own copies of the reference and the context, because the locals here
    // end with this call. The bool stays valid for the whole callback, so passing its address is
    // enough.
    answered = Follow(MsgCenter::GAsObservable<bool>(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO),
                      [fn, context](bool rewarded) { CallBack(fn, context, &rewarded); });
  } else {
    // This stream carries no result, so the null value makes the Lua callback run without
    // arguments.
    answered = Follow(MsgCenter::GAsObservable(TypeMsgIds::ADS_REQUEST_INTER_VIDEO),
                      [fn, context](const eng::rx::Unit&) { CallBack(fn, context, nullptr); });
  }
  // false: nobody answers ads requests (no ads module), and the callback will not be called.
  lua_pushboolean(L, answered ? 1 : 0);
  return 1;
}

}  // namespace

void OpenServiceExports(lua_State* L) {
  eng::lua::PushGlobalTable(L, "OutputTarget");
  // These numbers must stay in step with OutputTarget and with the 0 to 4 range in ReadTarget,
  // since scripts hand them back as plain integers.
  for (const auto& [name, value] :
       {std::pair{"eNone", 0}, {"eConsole", 1}, {"eUI", 2}, {"eFile", 3}, {"eBuffer", 4}}) {
    lua_pushinteger(L, value);
    // The value is on top and the table just below it, hence -2; the call pops the value, so the
    // table is on top again for the next name.
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
  eng::lua::PushGlobalTable(L, "OutputLevel");
  // The key eLogWaning is the name scripts must use as spelled; renaming it would turn their
  // lookup into nil. The values follow the 0 to 3 range in ReadLevel.
  for (const auto& [name, value] :
       {std::pair{"eNone", 0}, {"eLog", 1}, {"eLogWaning", 2}, {"eLogError", 3}}) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "DebugLog");
  eng::lua::SetFunctions(
      L, {{"Log",
           [](lua_State* s) {
             // The name given to Args identifies the Lua function that was called with a bad
             // argument.
             const Args a(s, "DebugLog.Log");
             DebugLog::Log(a.String(1), a.String(2));
             return 0;
           }},
          {"LogWarning",
           [](lua_State* s) {
             const Args a(s, "DebugLog.LogWarning");
             DebugLog::LogWarning(a.String(1), a.String(2));
             return 0;
           }},
          {"LogError",
           [](lua_State* s) {
             const Args a(s, "DebugLog.LogError");
             DebugLog::LogError(a.String(1), a.String(2));
             return 0;
           }},
          {"SetOpenLog",
           [](lua_State* s) {
             DebugLog::isOpenLog = Args(s, "DebugLog.SetOpenLog").Bool(1);
             return 0;
           }},
          {"IsOpenLog",
           [](lua_State* s) {
             // Reads no arguments, so no Args is needed; the flag is loaded once and pushed as a
             // Lua boolean.
             lua_pushboolean(s, DebugLog::isOpenLog.load() ? 1 : 0);
             return 1;
           }},
          {"SwitchTarget",
           [](lua_State* s) {
             const Args a(s, "DebugLog.SwitchTarget");
             DebugLog::SwitchTarget(ReadTarget(a, 1), a.Bool(2));
             return 0;
           }},
          {"SwitchLevel",
           [](lua_State* s) {
             const Args a(s, "DebugLog.SwitchLevel");
             DebugLog::SwitchLevel(ReadLevel(a, 1), a.Bool(2));
             return 0;
           }},
          {"SwitchModule",
           [](lua_State* s) {
             const Args a(s, "DebugLog.SwitchModule");
             DebugLog::SwitchModule(a.String(1), a.Bool(2));
             return 0;
           }},
          {"SwitchBuffer",
           [](lua_State* s) {
             const Args a(s, "DebugLog.SwitchBuffer");
             DebugLog::SwitchBuffer(a.String(1), a.Bool(2));
             return 0;
           }},
          {"IsTargetOn",
           [](lua_State* s) {
             lua_pushboolean(s, DebugLog::IsTargetOn(ReadTarget(Args(s, "DebugLog.IsTargetOn"), 1)) ? 1 : 0);
             return 1;
           }},
          {"IsLevelOn",
           [](lua_State* s) {
             lua_pushboolean(s, DebugLog::IsLevelOn(ReadLevel(Args(s, "DebugLog.IsLevelOn"), 1)) ? 1 : 0);
             return 1;
           }},
          {"IsModuleOn",
           [](lua_State* s) {
             lua_pushboolean(s, DebugLog::IsModuleOn(Args(s, "DebugLog.IsModuleOn").String(1)) ? 1 : 0);
             return 1;
           }},
          // The module's buffered lines as a sequence, or nil when it has no buffer.
          {"GetBuffer",
           [](lua_State* s) {
             const auto lines = DebugLog::GetBuffer(Args(s, "DebugLog.GetBuffer").String(1));
             // Nil tells a script that there is no buffer, while a buffer without lines gives an
             // empty table.
             if (!lines) {
               lua_pushnil(s);
               return 1;
             }
             // Sizes the array part up front, so adding the lines does not have to grow the table.
             lua_createtable(s, static_cast<int>(lines->size()), 0);
             for (std::size_t i = 0; i < lines->size(); ++i) {
               // Pushing with the length keeps a line whole even when it contains zero bytes.
               lua_pushlstring(s, (*lines)[i].data(), (*lines)[i].size());
               // Lua sequences start at 1: the line at index 0 goes to slot 1, and with three
               // lines the last goes to slot 3.
               lua_rawseti(s, -2, static_cast<lua_Integer>(i + 1));
             }
             return 1;
           }},
          {"ClearBuffer",
           [](lua_State* s) {
             DebugLog::ClearBuffer(Args(s, "DebugLog.ClearBuffer").String(1));
             return 0;
           }},
          // OutputBufferToFile(module, fileName): a plain file name in the log folder only.
          {"OutputBufferToFile",
           [](lua_State* s) {
             const Args a(s, "DebugLog.OutputBufferToFile");
             const std::string module = a.String(1);
             const std::string file = a.String(2);
             // The name is checked before anything is written, so a script cannot steer the output
             // to another folder.
             if (!DebugLog::IsPlainName(file)) { a.Fail(2, "a plain file name"); }
             DebugLog::OutputBufferToFile(module, file);
             return 0;
           }},
          {"UploadFiles", [](lua_State* s) {
             DebugLog::UploadFiles(Args(s, "DebugLog.UploadFiles").String(1));
             return 0;
           }}});
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "Core.Sdk.Ads");
  // Both entries share RequestAd; the flag picks the message id, the name used in errors and
  // whether the callback gets a bool.
  eng::lua::SetFunctions(L, {{"RequestRewardVideo", [](lua_State* s) { return RequestAd(s, true); }},
                             {"RequestInterVideo", [](lua_State* s) { return RequestAd(s, false); }}});
  lua_pop(L, 1);
}

}  // namespace game
