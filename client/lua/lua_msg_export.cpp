// Lua exports of the message center (MsgCenter by string ids, Lua functions as handlers and
// answerers, owners by table), the message id table TypeMsgIds and the log front LogW.
// Arguments from Lua are converted by the declared types of the message's arguments.
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/lua/lua_manager.h"
#include "client/lua/lua_owner.h"
#include "engine/lua/lua_bind.h"

namespace game {

namespace {

using eng::lua::Args;
using eng::lua::ArgType;
using eng::lua::LuaRef;

// Handlers registered from Lua are told apart from C++ ones by this token beside the function.
constexpr std::size_t kLuaHandlerToken = 0x4C7561;

// The declared argument types of the ids whose arguments are plain values; a Lua number for an
// int argument must be exact, a boolean argument takes booleans only, and so on. Ids not
// listed take any value by the default conversion.
const std::unordered_map<std::string_view, std::vector<ArgType>>& MessageSignatures() {
  using A = ArgType;
  // Built on the first call and only read afterwards. The first entry of a vector stands for the
  // message's first argument, which is Lua argument 2, because the id is Lua argument 1.
  // POPUP_OPEN lists two Any entries only to reach its third argument, which must be a boolean.
  static const std::unordered_map<std::string_view, std::vector<ArgType>> table = {
      {TypeMsgIds::AUDIO_MUTE_ALL, {A::Bool}},
      {TypeMsgIds::POPUP_OPEN, {A::Any, A::Any, A::Bool}},
      {TypeMsgIds::DOT_FIGHT_WIN, {A::Int, A::Int}},
      {TypeMsgIds::DOT_FIGHT_FAIL_SHOW, {A::Int}},
      {TypeMsgIds::DOT_BUY_ROLE, {A::Int}},
      {TypeMsgIds::DOT_BUY_BALL, {A::Int}},
      {TypeMsgIds::DOT_BUY_BAT, {A::Int}},
      {TypeMsgIds::DOT_UNLOCK_ROLE, {A::Int}},
      {TypeMsgIds::ADS_REWARD_VIDEO_REWARD, {A::Bool}},
      {TypeMsgIds::ADS_REWARD_VIDEO_CLOSED, {A::Bool}},
      {TypeMsgIds::ADS_REWARD_VIDEO_NONE, {A::Bool}},
      {TypeMsgIds::GAME_START, {A::String}},
      {TypeMsgIds::GAME_PAUSE, {A::Bool}},
      {TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, {A::Int}},
      {TypeMsgIds::BATTLE_ENEMY_BE_KILL, {A::Int}},
      {TypeMsgIds::GAME_BATTLE_END, {A::Bool}},
      {TypeMsgIds::TRIGGER_ENTER_COLLIDER, {A::Object, A::Object}},
      {TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT, {A::Vec2}},
      {TypeMsgIds::UI_TIME_REFRESH, {A::Int}},
      {TypeMsgIds::UI_NEW_PLAYER_SHOOT_UI, {A::Vec2}},
      {TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD, {A::Bool}},
  };
  // The table is static, so the reference and the iterators ReadMessageArgs takes from it stay
  // valid.
  return table;
}

// A Lua function registered on an id. Holds the function and its owner table, so an owner
// stays referenced while it has registrations. Its errors are caught and logged here, so the
// other observers of the notification still run.
class LuaMsgCallable final : public MsgCallable {
 public:
  // context: the error log's "handler of 'id' (file:line)", made once here, not per call.
  LuaMsgCallable(LuaRef fn, LuaRef owner, std::string context)
      : MsgCallable(&InvokeImpl),
        fn_(std::move(fn)),
        owner_(std::move(owner)),
        context_(std::move(context)) {}

 private:
  // The base class calls this through the plain function pointer given to its constructor. The
  // downcast holds because LuaMsgCallable's constructor is what passes this function, so self is
  // always that type.
  static void InvokeImpl(MsgCallable* self, std::string_view msg_id, const MsgArgs& args, std::any* result) {
    auto* me = static_cast<LuaMsgCallable*>(self);
    lua_State* L = me->fn_.state();
    // Without a Lua state there is nothing to call; the handler then does nothing and leaves
    // result as it was.
    if (L == nullptr) { return; }
    // The record lives on this stack frame and points at the caller's arguments and result slot,
    // so Body must be done with it before InvokeImpl returns.
    Call call{me, msg_id, &args, result};
    // Both the script's own errors and a failed conversion of its answer are raised inside Body,
    // so they end in this protected call and are logged under context_.
    eng::lua::LuaHost::From(L)->Protected(&Body, &call, me->context_);
  }

  // Body receives a single void pointer, so everything it needs is bundled here. The pointers are
  // borrowed and nothing is owned.
  struct Call {
    LuaMsgCallable* me;
    std::string_view msg_id;
    const MsgArgs* args;
    std::any* result;
  };
  // Runs inside the protected call: pushes the function and then the arguments in message order,
  // calls it, and turns its single result into the answer when one was asked for.
  static void Body(lua_State* s, void* data) {
    const Call& c = *static_cast<const Call*>(data);
    c.me->fn_.Push(s);
    for (std::size_t i = 0; i < c.args->size(); ++i) { eng::lua::PushAny(s, (*c.args)[i]); }
    // Exactly one result is requested, so Lua fills in nil when the function returns nothing, and
    // index -1 below always holds a value.
    lua_call(s, static_cast<int>(c.args->size()), 1);
    // A null result means that the caller wants no answer, so whatever the function returned is
    // dropped without being converted.
    if (c.result != nullptr) {
      try {
        *c.result = eng::lua::ToAny(s, -1);
      } catch (const eng::lua::ArgError& e) {
        luaL_error(s, "the answer to '%s': %s", std::string(c.msg_id).c_str(), e.what());
      }
    }
  }

  // The function's address is part of the handler's CallbackId. Holding the function here keeps it
  // from being collected, so that address cannot pass to another function while the registration
  // lives.
  LuaRef fn_;
  // Never called or read here; it is held for its lifetime alone, because the owner is known to
  // the message center by its table's address.
  LuaRef owner_;
  std::string context_;
};

std::string IdArg(lua_State* L, const char* fn) { return Args(L, fn).String(1); }

// Shared by MsgCenter.A and MsgCenter.AG, which differ only in the name given for argument errors.
// It takes the id, the owner table and the function, and reads all three before anything is added
// to the center.
int Register(lua_State* L, const char* fn_name) {
  const Args a(L, fn_name);
  const std::string id = a.String(1);
  const int owner_idx = a.Table(2);
  const int fn_idx = a.Function(3);
  lua_Debug ar;
  // lua_getinfo with ">" pops the function it inspects, so a copy is pushed for it and the
  // original stays at fn_idx for the lines below.
  lua_pushvalue(L, fn_idx);
  lua_getinfo(L, ">u", &ar);
  MsgHandler handler;
  // The function's address with the Lua token is the handler's identity. Remove rebuilds the same
  // pair from the function it is given, so a script must keep the very function it registered: a
  // new closure with the same body does not match.
  handler.id = CallbackId::Token(lua_topointer(L, fn_idx), kLuaHandlerToken);
  // Lua counts only the named parameters: function(a, b, ...) gives 2, and a C function gives 0.
  handler.paramCount = ar.nparams;
  const std::string where = eng::lua::LuaHost::FunctionWhere(L, fn_idx);
  handler.call = std::make_unique<LuaMsgCallable>(LuaRef(L, fn_idx), LuaRef(L, owner_idx),
                                                  "handler of '" + id + "' (" + where + ")");
  handler.name = "lua " + where;
  // The table's address identifies the owner, so two tables with equal contents are different
  // owners.
  const void* owner = lua_topointer(L, owner_idx);
  MsgCenter::Inst()->Add(id, LuaOwner(owner), std::move(handler));
  // LuaManager keeps its own note of the owner and id. It has to stay in step with the center,
  // which is why Remove calls ForgetRegistration.
  LuaManager::Inst()->NoteRegistration(owner, id);
  return 0;
}

// Message arguments from Lua values 2..n, by the id's declared types.
MsgArgs ReadMessageArgs(lua_State* L, const char* fn, const std::string& id) {
  // The signatures set types, not a count: missing arguments are not reported, and extra ones are
  // converted as Any.
  const auto& sigs = MessageSignatures();
  const auto it = sigs.find(id);
  MsgArgs args;
  // With the id alone n is 1, the loop does not run and the message has no arguments.
  const int n = lua_gettop(L);
  for (int i = 2; i <= n; ++i) {
    const int pos = i - 1;
    // For DOT_FIGHT_WIN, Lua arguments 2 and 3 are positions 1 and 2 and must be ints; a further
    // one at position 3 is past the two declared types and is read as Any.
    const ArgType type = it != sigs.end() && static_cast<std::size_t>(pos) <= it->second.size()
                             ? it->second[static_cast<std::size_t>(pos - 1)]
                             : ArgType::Any;
    try {
      args.AddAny(eng::lua::ToAny(L, i, type));
    } catch (const eng::lua::ArgError& e) {
      // The position reported leaves the id out, so a bad Lua argument 2 is called argument 1 of
      // the message.
      luaL_error(L, "%s('%s'): argument %d: %s", fn, id.c_str(), pos, e.what());
    }
  }
  return args;
}

// Takes the id and any number of arguments, and gives nothing back to the script; a script that
// needs an answer uses MsgCenter.G.
int Notify(lua_State* L) {
  const std::string id = IdArg(L, "MsgCenter.N");
  const MsgArgs args = ReadMessageArgs(L, "MsgCenter.N", id);
  MsgCenter::N(id, args);
  return 0;
}

// Asks for the answer as std::any, because the type that an answerer gives is not known here;
// PushAny picks the Lua form from what the value holds.
int Request(lua_State* L) {
  const std::string id = IdArg(L, "MsgCenter.G");
  std::any answer;
  // lua_gettop counts an explicit nil, so G(id, nil) sends one argument while G(id) sends none.
  if (lua_gettop(L) > 1) {
    answer = MsgCenter::G<std::any>(id, ReadMessageArgs(L, "MsgCenter.G", id));
  } else {
    answer = MsgCenter::G<std::any>(id);
  }
  eng::lua::PushAny(L, answer);
  return 1;
}

// With a function, takes off that one handler of the owner; without one, takes the owner off the
// id altogether.
int Remove(lua_State* L) {
  const Args a(L, "MsgCenter.R");
  const std::string id = a.String(1);
  const int owner_idx = a.Table(2);
  const void* owner = lua_topointer(L, owner_idx);
  if (a.Has(3)) {
    const int fn_idx = a.Function(3);
    // The identity must be built exactly as in Register, from the same address and the same token,
    // or nothing matches.
    MsgCenter::R(id, LuaOwner(owner), CallbackId::Token(lua_topointer(L, fn_idx), kLuaHandlerToken));
    // The same table may have several functions on one id. With two of them, removing the first
    // leaves a count of 1 and the note stays; removing the second brings it to 0 and the note
    // goes.
    if (MsgCenter::Inst()->ObserverCount(id, LuaOwner(owner)) == 0) {
      LuaManager::Inst()->ForgetRegistration(owner, id);
    }
  } else {
    MsgCenter::R(id, LuaOwner(owner));
    LuaManager::Inst()->ForgetRegistration(owner, id);
  }
  return 0;
}

// "{0} of {1}" with the arguments' text forms, as the C++ log front writes them.
std::string FormatLog(lua_State* L, const char* fn) {
  const std::string format = Args(L, fn).String(1);
  // Taken once before the loop; each text form pushed below is popped again, so the arguments keep
  // their indices.
  const int n = lua_gettop(L);
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{') {
      const std::size_t close = format.find('}', i);
      // Only one to three digits count as a placeholder: "{0}" has a distance of 2 and "{123}" of
      // 4, while "{}" and "{1234}" are copied as they stand. The limit also keeps std::stoi within
      // int.
      if (close != std::string::npos && close > i + 1 && close - i <= 4) {
        const std::string digits = format.substr(i + 1, close - i - 1);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
          // Argument 1 is the format, so {0} is Lua argument 2. For ("{0} of {1}", 3, 10) n is 3,
          // the placeholders read arguments 2 and 3, and the text is "3 of 10".
          const int arg = std::stoi(digits) + 2;
          // A placeholder without an argument falls through and is copied literally, starting with
          // its brace.
          if (arg <= n) {
            size_t len = 0;
            // Takes any Lua value and honours __tostring. The length is passed on, so text with
            // zero bytes is not cut short.
            const char* s = luaL_tolstring(L, arg, &len);
            out.append(s, len);
            lua_pop(L, 1);
            // The loop's own increment then steps past the closing brace. The inserted text is not
            // scanned again, so braces inside an argument stay plain text.
            i = close;
            continue;
          }
        }
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

// Fills the global tables MsgCenter, TypeMsgIds and LogW in the given state. Each block leaves its
// table on the stack while filling it and pops it at the end, so the stack is level when this
// returns.
void OpenMessageExports(lua_State* L) {
  eng::lua::PushGlobalTable(L, "MsgCenter");
  eng::lua::SetFunctions(L, {{"A", [](lua_State* s) { return Register(s, "MsgCenter.A"); }},
                             {"AG", [](lua_State* s) { return Register(s, "MsgCenter.AG"); }},
                             {"N", &Notify},
                             {"G", &Request},
                             {"R", &Remove}});
  lua_pop(L, 1);

  // Scripts see just the ids listed here, so a new id needs a row before Lua can name it, and also
  // one in MessageSignatures if its arguments are to be checked.
  static const std::vector<std::pair<const char*, std::string_view>> ids = {
      {"AUDIO_MUTE_ALL", TypeMsgIds::AUDIO_MUTE_ALL},
      {"POPUP_OPEN", TypeMsgIds::POPUP_OPEN},
      {"POPUP_CLOS", TypeMsgIds::POPUP_CLOS},
      {"POPUP_CLOS_ALL", TypeMsgIds::POPUP_CLOS_ALL},
      {"ALERT_OPEN", TypeMsgIds::ALERT_OPEN},
      {"ALERT_CLOS", TypeMsgIds::ALERT_CLOS},
      {"LOAD_RES", TypeMsgIds::LOAD_RES},
      {"SOCKET_EVENT", TypeMsgIds::SOCKET_EVENT},
      {"DOT_ADS_AFTER_ADS", TypeMsgIds::DOT_ADS_AFTER_ADS},
      {"DOT_GAME_OPEN", TypeMsgIds::DOT_GAME_OPEN},
      {"DOT_GAME_FIRST_REGISTER", TypeMsgIds::DOT_GAME_FIRST_REGISTER},
      {"DOT_GAME_LOGIN", TypeMsgIds::DOT_GAME_LOGIN},
      {"DOT_GAME_ROLE_LOGIN", TypeMsgIds::DOT_GAME_ROLE_LOGIN},
      {"DOT_GAME_ROLE_FIRST_CREATE", TypeMsgIds::DOT_GAME_ROLE_FIRST_CREATE},
      {"DOT_GAME_FIRST_OPEN", TypeMsgIds::DOT_GAME_FIRST_OPEN},
      {"DOT_GAME_FIRST_ENTER_MAIN", TypeMsgIds::DOT_GAME_FIRST_ENTER_MAIN},
      {"DOT_FIGHT_START", TypeMsgIds::DOT_FIGHT_START},
      {"DOT_FIGHT_WIN", TypeMsgIds::DOT_FIGHT_WIN},
      {"DOT_FIGHT_FAIL_SHOW", TypeMsgIds::DOT_FIGHT_FAIL_SHOW},
      {"DOT_BUY_ROLE", TypeMsgIds::DOT_BUY_ROLE},
      {"DOT_BUY_BALL", TypeMsgIds::DOT_BUY_BALL},
      {"DOT_BUY_BAT", TypeMsgIds::DOT_BUY_BAT},
      {"DOT_UNLOCK_ROLE", TypeMsgIds::DOT_UNLOCK_ROLE},
      {"DOT_TRAIL_BAT", TypeMsgIds::DOT_TRAIL_BAT},
      {"DOT_TRAIL_ROLE", TypeMsgIds::DOT_TRAIL_ROLE},
      {"DOT_TRAIL_CARD", TypeMsgIds::DOT_TRAIL_CARD},
      {"DOT_LOTTERY_SHOW", TypeMsgIds::DOT_LOTTERY_SHOW},
      {"DOT_LOTTERY_START", TypeMsgIds::DOT_LOTTERY_START},
      {"DOT_LOTTERY_RESULT", TypeMsgIds::DOT_LOTTERY_RESULT},
      {"DOT_LOTTERY_DOUBLE", TypeMsgIds::DOT_LOTTERY_DOUBLE},
      {"ADS_INIT", TypeMsgIds::ADS_INIT},
      {"ADS_REWARD_VIDEO_SHOW", TypeMsgIds::ADS_REWARD_VIDEO_SHOW},
      {"ADS_REWARD_VIDEO_REWARD", TypeMsgIds::ADS_REWARD_VIDEO_REWARD},
      {"ADS_REWARD_VIDEO_CLOSED", TypeMsgIds::ADS_REWARD_VIDEO_CLOSED},
      {"ADS_REWARD_VIDEO_NONE", TypeMsgIds::ADS_REWARD_VIDEO_NONE},
      {"ADS_INTER_VIDEO_SHOW", TypeMsgIds::ADS_INTER_VIDEO_SHOW},
      {"ADS_INTER_VIDEO_CLOSED", TypeMsgIds::ADS_INTER_VIDEO_CLOSED},
      {"SPLASH_NATIVE_HIDE", TypeMsgIds::SPLASH_NATIVE_HIDE},
      {"GAME_START", TypeMsgIds::GAME_START},
      {"GAME_STOP", TypeMsgIds::GAME_STOP},
      {"GAME_PAUSE", TypeMsgIds::GAME_PAUSE},
      {"UI_START_BATTLE", TypeMsgIds::UI_START_BATTLE},
      {"AUDIO_STOP_BG", TypeMsgIds::AUDIO_STOP_BG},
      {"AUDIO_START_BG", TypeMsgIds::AUDIO_START_BG},
      {"ADS_REQUEST_REWARD_VIDEO", TypeMsgIds::ADS_REQUEST_REWARD_VIDEO},
      {"ADS_REQUEST_INTER_VIDEO", TypeMsgIds::ADS_REQUEST_INTER_VIDEO},
      {"BATTLE_EFFECT_GOLD_COMPLETE", TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE},
      {"BATTLE_GET_UI_GOLD_POS", TypeMsgIds::BATTLE_GET_UI_GOLD_POS},
      {"BATTLE_ENEMY_BE_KILL", TypeMsgIds::BATTLE_ENEMY_BE_KILL},
      {"UI_CHANGE_SCENE_TO_BATTLE", TypeMsgIds::UI_CHANGE_SCENE_TO_BATTLE},
      {"UI_CHANGE_SCENE_TO_MAIN", TypeMsgIds::UI_CHANGE_SCENE_TO_MAIN},
      {"GAME_BATTLE_START", TypeMsgIds::GAME_BATTLE_START},
      {"GAME_BATTLE_END", TypeMsgIds::GAME_BATTLE_END},
      {"GAME_WAVES_START", TypeMsgIds::GAME_WAVES_START},
      {"GAME_BATTLE_DISPOSE", TypeMsgIds::GAME_BATTLE_DISPOSE},
      {"LOADING_UI_UPDATE", TypeMsgIds::LOADING_UI_UPDATE},
      {"LOADING_UI_UPDATE_TXT", TypeMsgIds::LOADING_UI_UPDATE_TXT},
      {"TRIGGER_ENTER_COLLIDER", TypeMsgIds::TRIGGER_ENTER_COLLIDER},
      {"TRIGGER_EXIT_COLLIDER", TypeMsgIds::TRIGGER_EXIT_COLLIDER},
      {"JOY_STICK_MOVE", TypeMsgIds::JOY_STICK_MOVE},
      {"JOY_STICK_MOVE_END", TypeMsgIds::JOY_STICK_MOVE_END},
      {"GET_IGNORE_UI_GAMEOBJECT", TypeMsgIds::GET_IGNORE_UI_GAMEOBJECT},
      {"ROLE_SELECTED", TypeMsgIds::ROLE_SELECTED},
      {"PLAYER_SAVE_DATA", TypeMsgIds::PLAYER_SAVE_DATA},
      {"PLAYER_ADD_ITEM", TypeMsgIds::PLAYER_ADD_ITEM},
      {"PLAYER_GET_ROOM_ID", TypeMsgIds::PLAYER_GET_ROOM_ID},
      {"PLAYER_SET_ROOM_ID", TypeMsgIds::PLAYER_SET_ROOM_ID},
      {"PLAYER_GET_START_TOWER_ID", TypeMsgIds::PLAYER_GET_START_TOWER_ID},
      {"PLAYER_SET_START_TOWER_ID", TypeMsgIds::PLAYER_SET_START_TOWER_ID},
      {"PLAYER_GET_SELF_BATTLE_VO", TypeMsgIds::PLAYER_GET_SELF_BATTLE_VO},
      {"GAME_VIEW_LOCK", TypeMsgIds::GAME_VIEW_LOCK},
      {"GAME_VIEW_UNLOCK", TypeMsgIds::GAME_VIEW_UNLOCK},
      {"UI_TIME_REFRESH", TypeMsgIds::UI_TIME_REFRESH},
      {"UI_TARGET_REFRESH", TypeMsgIds::UI_TARGET_REFRESH},
      {"UI_NEW_PLAYER_SHOOT_UI", TypeMsgIds::UI_NEW_PLAYER_SHOOT_UI},
      {"UI_REFRESH_ENEMY_BLOOD_UI", TypeMsgIds::UI_REFRESH_ENEMY_BLOOD_UI},
      {"UI_REFRESH_ENEMY_DEATH", TypeMsgIds::UI_REFRESH_ENEMY_DEATH},
      {"UI_REFRESH_BE_HIT_RED", TypeMsgIds::UI_REFRESH_BE_HIT_RED},
      {"UI_SHOW_OR_HIDE_RELOAD", TypeMsgIds::UI_SHOW_OR_HIDE_RELOAD},
  };
  eng::lua::PushGlobalTable(L, "TypeMsgIds");
  for (const auto& [name, value] : ids) {
    // A string_view need not end in a zero byte, so the length is passed explicitly.
    lua_pushlstring(L, value.data(), value.size());
    // lua_setfield pops the value, so the table is back on top for the next row.
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "LogW");
  eng::lua::SetFunctions(L, {{"Trace",
                              [](lua_State* s) {
                                // The finished text goes in as an argument and not as the format,
                                // so braces left in a script's message are not read as
                                // placeholders a second time.
                                LogW::Trace("{0}", FormatLog(s, "LogW.Trace"));
                                return 0;
                              }},
                             {"Debug",
                              [](lua_State* s) {
                                LogW::Debug("{0}", FormatLog(s, "LogW.Debug"));
                                return 0;
                              }},
                             {"Info",
                              [](lua_State* s) {
                                LogW::Info("{0}", FormatLog(s, "LogW.Info"));
                                return 0;
                              }},
                             {"Warning",
                              [](lua_State* s) {
                                LogW::Warning("{0}", FormatLog(s, "LogW.Warning"));
                                return 0;
                              }},
                             {"Error",
                              [](lua_State* s) {
                                LogW::Error("{0}", FormatLog(s, "LogW.Error"));
                                return 0;
                              }},
                             {"LogErrorWithStack", [](lua_State* s) {
                                // The text is made before the traceback is pushed; otherwise
                                // FormatLog would count the traceback as one more argument.
                                const std::string text = FormatLog(s, "LogW.LogErrorWithStack");
                                // Level 1 starts the trace at the function that called the log;
                                // level 0 would be this C function itself.
                                luaL_traceback(s, s, nullptr, 1);
                                // The pointer is good only while the string is on the stack, so it
                                // is not popped first; returning 0 discards it.
                                LogW::LogErrorWithStack(text, lua_tostring(s, -1));
                                return 0;
                              }}});
  lua_pop(L, 1);
}

}  // namespace game
