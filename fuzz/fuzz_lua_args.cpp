// Lua argument conversion: random values (integers and floats of any bits, strings of any
// bytes, booleans, nil, tables, functions, the value types with any float bits, foreign
// userdata) passed to a bound C++ function that reads each with the reader the input picks
// (the Args readers and ToAny for every type), inside a LuaHost with its memory and
// instruction limits. A wrong argument is a Lua error naming the function; nothing crashes,
// and what a reader returns keeps its promise (floats finite, integers exact).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/lua/lua_bind.h"
#include "engine/lua/lua_host.h"
#include "fuzz/fuzz_common.h"

namespace {

// The bytes not yet taken, shared by the value builder and the bound function.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) { return 0; }
    --size;
    return *data++;
  }
  template <class T>
  T Raw() {
    T v{};
    const size_t n = std::min(sizeof v, size);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
};
Input* g_in = nullptr;

void PushValue(lua_State* L, Input& in) {
  switch (in.Byte() % 13) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, in.Byte() & 1);
      break;
    case 2:
      lua_pushinteger(L, in.Raw<int64_t>());
      break;
    case 3:
      lua_pushnumber(L, in.Raw<double>());
      break;
    case 4:
      lua_pushinteger(L, static_cast<int8_t>(in.Byte()));
      break;  // small ones, often exact
    case 5: {
      const size_t n = std::min<size_t>(in.Byte() % 32, in.size);
      lua_pushlstring(L, reinterpret_cast<const char*>(in.data), n);
      in.data += n;
      in.size -= n;
      break;
    }
    case 6:
      lua_createtable(L, 0, 1);
      lua_pushinteger(L, in.Byte());
      lua_setfield(L, -2, "x");
      break;
    case 7:
      lua_pushcfunction(L, [](lua_State*) { return 0; });
      break;
    case 8:
      eng::lua::PushVec2(L, {in.Raw<float>(), in.Raw<float>()});
      break;
    case 9:
      eng::lua::PushVec3(L, {in.Raw<float>(), in.Raw<float>(), in.Raw<float>()});
      break;
    case 10:
      eng::lua::PushQuat(L, glm::quat(in.Raw<float>(), in.Raw<float>(), in.Raw<float>(), in.Raw<float>()));
      break;
    case 11:
      eng::lua::PushColor(L, {in.Raw<float>(), in.Raw<float>(), in.Raw<float>(), in.Raw<float>()});
      break;
    default:
      lua_newuserdatauv(L, 8, 0);
      break;  // userdata of no class of ours
  }
}

void Check(bool promise) {
  if (!promise) { std::abort(); }
}

// Reads every argument with the reader the input picks.
int Take(lua_State* L) {
  Input& in = *g_in;
  const eng::lua::Args args(L, "Fuzz.Take");
  const int count = args.Count();
  for (int pos = 1; pos <= count + 1; ++pos) {  // one past the end: an absent argument
    switch (in.Byte() % 20) {
      case 0:
        (void)args.Int(pos);
        break;
      case 1:
        (void)args.Int64(pos);
        break;
      case 2:
        Check(std::isfinite(args.Float(pos)));
        break;
      case 3:
        (void)args.Double(pos);
        break;
      case 4:
        (void)args.Bool(pos);
        break;
      case 5:
        (void)args.String(pos);
        break;
      case 6:
        (void)args.Vec2(pos);
        break;
      case 7:
        (void)args.Vec3(pos);
        break;
      case 8:
        (void)args.Quat(pos);
        break;
      case 9:
        (void)args.Color(pos);
        break;
      case 10:
        (void)args.Function(pos);
        break;
      case 11:
        (void)args.Table(pos);
        break;
      case 12:
        (void)args.OptInt(pos, 7);
        break;
      case 13:
        Check(std::isfinite(args.OptFloat(pos, 0.5F)));
        break;
      case 14:
        (void)args.OptString(pos, "d");
        break;
      case 15:
        (void)eng::lua::DescribeValue(L, args.Index(pos));
        break;
      case 16: {
        int64_t v = 0;
        if (eng::lua::ExactInt(L, args.Index(pos), -1000, 1000, &v)) { Check(v >= -1000 && v <= 1000); }
        break;
      }
      default: {
        static constexpr eng::lua::ArgType kTypes[] = {eng::lua::ArgType::Any,    eng::lua::ArgType::Bool,
                                                       eng::lua::ArgType::Int,    eng::lua::ArgType::Float,
                                                       eng::lua::ArgType::Double, eng::lua::ArgType::String,
                                                       eng::lua::ArgType::Vec2,   eng::lua::ArgType::Vec3};
        const eng::lua::ArgType type = kTypes[in.Byte() % 8];
        try {
          const std::any v = eng::lua::ToAny(L, args.Index(pos), type);
          if (type == eng::lua::ArgType::Float) { Check(std::isfinite(std::any_cast<float>(v))); }
          if (type == eng::lua::ArgType::Any && lua_type(L, args.Index(pos)) != LUA_TNIL &&
              lua_type(L, args.Index(pos)) != LUA_TNONE) {
            Check(v.has_value());
          }
        } catch (const eng::lua::ArgError&) {}
        break;
      }
    }
  }
  return 0;
}

// A state of its own for every input: nothing one input leaves behind changes the next, and
// the fuzzer's leak check sees every allocation given back.
std::unique_ptr<eng::lua::LuaHost> MakeHost() {
  eng::lua::LuaLimits limits;
  limits.maxInstructions = 100'000;
  limits.maxMemoryBytes = std::size_t{8} << 20;
  auto host = std::make_unique<eng::lua::LuaHost>(limits);
  eng::lua::OpenCoreKinds(host->L());
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const auto host = MakeHost();
  lua_State* L = host->L();
  Input in{data, size};
  g_in = &in;
  eng::lua::PushFunction(L, &Take);
  const int nargs = in.Byte() % 8;
  for (int i = 0; i < nargs; ++i) { PushValue(L, in); }
  (void)host->PCall(nargs, 0, "fuzz");
  g_in = nullptr;
  return 0;
}
