// The binding layer: references, argument readers, userdata classes, value types, handles of
// scene objects and components, dynamic value conversion.
#include "engine/lua/lua_bind.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace eng::lua {

namespace {

using AliveFn = bool (*)(lua_State*, int);

// Class name for userdata that holds a whole std::any. PushAny falls back to it when no other
// conversion fits and ToAny unwraps it, so a C++ value can pass through Lua with its type intact.
constexpr const char* kCppValue = "CppValue";

// A function-local static is built on first use, so a registration made during static
// initialisation of another source file still finds a constructed map.
std::unordered_map<std::type_index, AnyPusher>& Pushers() {
  static std::unordered_map<std::type_index, AnyPusher> pushers;
  return pushers;
}

}  // namespace

// [SECTION] LuaRef

LuaRef::LuaRef(lua_State* L, int idx) {
  if (LuaHost* host = LuaHost::From(L)) { token_ = host->token(); }
  ptr_ = lua_topointer(L, idx);
  // luaL_ref pops what it stores, so a copy is pushed first and the caller's stack ends as it
  // began.
  lua_pushvalue(L, idx);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Takes a registry slot of its own for the same value, so that each copy can release its slot
// without affecting the other. The slot number of a source that is not live is not carried over.
LuaRef::LuaRef(const LuaRef& other) : token_(other.token_), ptr_(other.ptr_) {
  if (other.IsLive()) {
    lua_State* L = token_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  }
}

LuaRef::LuaRef(LuaRef&& other) noexcept
    : token_(std::move(other.token_)), ref_(other.ref_), ptr_(other.ptr_) {
  // The slot now belongs to this object. luaL_unref ignores LUA_NOREF, so the emptied source
  // cannot free it.
  other.ref_ = LUA_NOREF;
  other.ptr_ = nullptr;
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
  if (this != &other) {
    // The copy gets its new slot before the move assignment releases the old one.
    LuaRef copy(other);
    *this = std::move(copy);
  }
  return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
  if (this != &other) {
    // Releases the slot held so far; overwriting ref_ without this would leave the old value
    // pinned in the registry.
    Reset();
    token_ = std::move(other.token_);
    ref_ = other.ref_;
    ptr_ = other.ptr_;
    other.ref_ = LUA_NOREF;
    other.ptr_ = nullptr;
  }
  return *this;
}

LuaRef::~LuaRef() { Reset(); }

// Frees the slot only while the reference is live. The token is dropped last because it supplies
// the Lua state needed for the unref.
void LuaRef::Reset() {
  if (IsLive()) { luaL_unref(token_->L, LUA_REGISTRYINDEX, ref_); }
  ref_ = LUA_NOREF;
  ptr_ = nullptr;
  token_.reset();
}

// Pushes exactly one value in both cases, nil for a dead reference, so callers can count stack
// slots without looking at the result.
bool LuaRef::Push(lua_State* L) const {
  if (!IsLive()) {
    lua_pushnil(L);
    return false;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  return true;
}

// [SECTION] Argument readers

std::string DescribeValue(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
      return "no value";
    case LUA_TNIL:
      return "nil";
    case LUA_TNUMBER: {
      char buf[48];
      // Integers print in full, while floats get at most 14 significant digits: the float 2.5
      // gives "number 2.5" and 3.0 gives "number 3".
      if (lua_isinteger(L, idx) != 0) {
        std::snprintf(buf, sizeof buf, "number %lld", static_cast<long long>(lua_tointeger(L, idx)));
      } else {
        std::snprintf(buf, sizeof buf, "number %.14g", static_cast<double>(lua_tonumber(L, idx)));
      }
      return buf;
    }
    case LUA_TUSERDATA:
      // Naming the class makes an argument error read "got Vector3" instead of "got userdata".
      if (const char* cls = ClassOf(L, idx)) { return cls; }
      return "userdata";
    default:
      return luaL_typename(L, idx);
  }
}

// Accepts a number only when it converts without loss: 3 and 3.0 pass, 3.5 fails. The type test
// comes first because Lua's own conversion would also take a string such as "3". On failure out is
// left untouched.
bool ExactInt(lua_State* L, int idx, int64_t min, int64_t max, int64_t* out) {
  if (lua_type(L, idx) != LUA_TNUMBER) { return false; }
  int64_t v = 0;
  if (lua_isinteger(L, idx) != 0) {
    v = lua_tointeger(L, idx);
  } else {
    const double d = lua_tonumber(L, idx);
    // Integral and inside the 64-bit range before the cast (2^63 itself is outside).
    if (!std::isfinite(d) || std::floor(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) {
      return false;
    }
    v = static_cast<int64_t>(d);
  }
  // With the int limits, 3000000000 is a valid 64-bit integer but exceeds 2147483647 and is
  // refused here instead of wrapping in the caller's cast.
  if (v < min || v > max) { return false; }
  *out = v;
  return true;
}

// first_ is the stack index of argument 1. With first_ = 2 and a top of 4 the count is 4 - 2 + 1 =
// 3; the max covers a stack that ends below first_ - 1.
int Args::Count() const { return std::max(0, lua_gettop(L_) - first_ + 1); }

// An explicit nil counts as absent, so a script can skip an optional argument by passing nil.
bool Args::Has(int pos) const { return !lua_isnoneornil(L_, Index(pos)); }

// Raises a Lua error such as "f: argument 2: expected int, got nil" and does not come back, so the
// readers can use the value right after their check.
void Args::Fail(int pos, std::string_view expected) const {
  const std::string got = DescribeValue(L_, Index(pos));
  luaL_error(L_, "%s: argument %d: expected %s, got %s", fn_, pos, std::string(expected).c_str(),
             got.c_str());
  std::abort();  // luaL_error does not return
}

int Args::Int(int pos) const {
  int64_t v = 0;
  if (!ExactInt(L_, Index(pos), INT32_MIN, INT32_MAX, &v)) { Fail(pos, "int"); }
  return static_cast<int>(v);
}

int64_t Args::Int64(int pos) const {
  int64_t v = 0;
  if (!ExactInt(L_, Index(pos), INT64_MIN, INT64_MAX, &v)) { Fail(pos, "integer"); }
  return v;
}

// The range is tested as a double before narrowing: 1e39 is finite but above FLT_MAX, so it fails
// here instead of reaching the cast. NaN and infinities fail too.
float Args::Float(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TNUMBER) { Fail(pos, "float"); }
  const double d = lua_tonumber(L_, Index(pos));
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) { Fail(pos, "float"); }
  return static_cast<float>(d);
}

// Unlike Float, lets NaN and infinities through.
double Args::Double(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TNUMBER) { Fail(pos, "double"); }
  return lua_tonumber(L_, Index(pos));
}

bool Args::Bool(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TBOOLEAN) { Fail(pos, "boolean"); }
  return lua_toboolean(L_, Index(pos)) != 0;
}

// The type test keeps numbers out, which lua_tolstring would otherwise convert in place on the
// stack. Using the length preserves embedded zero bytes.
std::string Args::String(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TSTRING) { Fail(pos, "string"); }
  size_t len = 0;
  const char* s = lua_tolstring(L_, Index(pos), &len);
  return {s, len};
}

glm::vec2 Args::Vec2(int pos) const {
  const auto* v = To<glm::vec2>(L_, Index(pos), "Vector2");
  if (v == nullptr) { Fail(pos, "Vector2"); }
  return *v;
}

glm::vec3 Args::Vec3(int pos) const {
  const auto* v = To<glm::vec3>(L_, Index(pos), "Vector3");
  if (v == nullptr) { Fail(pos, "Vector3"); }
  return *v;
}

glm::quat Args::Quat(int pos) const {
  const auto* v = To<glm::quat>(L_, Index(pos), "Quaternion");
  if (v == nullptr) { Fail(pos, "Quaternion"); }
  return *v;
}

glm::vec4 Args::Color(int pos) const {
  const auto* v = To<glm::vec4>(L_, Index(pos), "Color");
  if (v == nullptr) { Fail(pos, "Color"); }
  return *v;
}

// Gives back the stack index, not the function, so the result is valid only while the argument
// stays in its slot.
int Args::Function(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TFUNCTION) { Fail(pos, "function"); }
  return Index(pos);
}

int Args::Table(int pos) const {
  if (lua_type(L_, Index(pos)) != LUA_TTABLE) { Fail(pos, "table"); }
  return Index(pos);
}

// Tests the class first and liveness second, so that a wrong type and a destroyed object produce
// different messages.
GameObject* Args::Object(int pos) const {
  if (To<Handle<GameObject>>(L_, Index(pos), "GameObject") == nullptr) { Fail(pos, "GameObject"); }
  GameObject* obj = ToObject(L_, Index(pos));
  if (obj == nullptr) { luaL_error(L_, "%s: argument %d: the GameObject is destroyed", fn_, pos); }
  return obj;
}

// [SECTION] Classes

namespace {

// The function Lua really calls for everything pushed by PushFunction. It runs the native stored
// in upvalue 1 and turns a std::exception into a Lua error, because a C++ exception must not
// unwind through Lua's C frames. Other exception types are not caught here.
int SafeCall(lua_State* L) {
  lua_CFunction fn = nullptr;
  // Copied as bytes because C++ does not guarantee a conversion between function pointers and
  // void*.
  std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
  std::string error;
  try {
    return fn(L);
  } catch (const std::exception& e) { error = e.what(); }
  // Raised outside the handler, so the C++ exception is finished before Lua unwinds.
  return luaL_error(L, "%s", error.c_str());
}

// Looks key up in the class chain starting at the metatable on top; pushes the member table
// entry (method or getter) and returns 1 for a method, 2 for a getter, 0 (nothing pushed) when
// none has it.
int FindMember(lua_State* L, int mt, int key, const char* which_method, const char* which_getter) {
  // Walks a copy, so the caller's metatable stays in place. mt and key must be absolute or upvalue
  // indices, since the pushes below would shift relative ones. Slot cur holds the class being
  // searched on each turn.
  lua_pushvalue(L, mt);
  while (true) {
    const int cur = lua_gettop(L);
    // A null name skips this part, which is how a search for setters runs with a single member
    // table.
    if (which_method != nullptr) {
      lua_getfield(L, cur, which_method);
      lua_pushvalue(L, key);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) {
        // The stack here is class, member table, member. The replace moves the member into the
        // class's slot and lua_settop drops the member table, so exactly one value has been added.
        lua_replace(L, cur);
        lua_settop(L, cur);
        return 1;
      }
      lua_pop(L, 2);
    }
    lua_getfield(L, cur, which_getter);
    lua_pushvalue(L, key);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
      lua_replace(L, cur);
      lua_settop(L, cur);
      return 2;
    }
    lua_pop(L, 2);
    // The base is kept as a name and resolved on each lookup. A member of the derived class is
    // found before one of the same name in the base, and a base that is not defined ends the
    // search.
    if (lua_getfield(L, cur, "base") != LUA_TSTRING) {
      lua_settop(L, cur - 1);
      return 0;
    }
    // Copied before the stack is cut, since Lua guarantees the string only while it is referenced.
    const std::string base = lua_tostring(L, -1);
    lua_settop(L, cur - 1);
    luaL_getmetatable(L, base.c_str());
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return 0;
    }
  }
}

// Reads the check that DefineClass stored as upvalue 2, so it works only inside a closure with
// that layout. A class with a null check treats its instances as alive at all times.
bool IsAlive(lua_State* L, int self) {
  const auto* alive = static_cast<const AliveFn*>(lua_touserdata(L, lua_upvalueindex(2)));
  return alive == nullptr || *alive == nullptr || (*alive)(L, self);
}

// Reading from a dead object gives nil, just as an unknown name does, so a script can test a
// member without raising an error. ClassNewIndex raises one in both cases.
int ClassIndex(lua_State* L) {
  if (!IsAlive(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  const int found = FindMember(L, lua_upvalueindex(1), 2, "methods", "getters");
  if (found == 0) {
    lua_pushnil(L);
    return 1;
  }
  // A getter is called at once with the object and its result is returned. A method is returned as
  // a function for the script to call.
  if (found == 2) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
  }
  return 1;
}

int ClassNewIndex(lua_State* L) {
  lua_getfield(L, lua_upvalueindex(1), "__name");
  const std::string cls = lua_tostring(L, -1);
  lua_pop(L, 1);
  // lua_tostring would convert a numeric key in place, so it is used on strings only; the text
  // serves just the error messages.
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
  if (!IsAlive(L, 1)) {
    return luaL_error(L, "cannot set %s.%s: the %s is destroyed", cls.c_str(), key, cls.c_str());
  }
  if (FindMember(L, lua_upvalueindex(1), 2, nullptr, "setters") == 0) {
    return luaL_error(L, "%s has no writable member '%s'", cls.c_str(), key);
  }
  // The setter sees the same layout as __newindex, object, key, value, so it finds the new value
  // at index 3.
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  return 0;
}

int ClassToString(lua_State* L) {
  const char* cls = ClassOf(L, 1);
  lua_pushfstring(L, "%s: %p", cls != nullptr ? cls : "userdata", lua_touserdata(L, 1));
  return 1;
}

}  // namespace

// The bytes of fn live in a userdata that the closure holds as its upvalue, so Lua frees them
// together with the closure.
void PushFunction(lua_State* L, lua_CFunction fn) {
  void* slot = lua_newuserdatauv(L, sizeof fn, 0);
  std::memcpy(slot, &fn, sizeof fn);
  lua_pushcclosure(L, &SafeCall, 1);
}

// The first call for a name creates the class; a later call adds or replaces members in it. The
// base and the alive check are taken from the first call only and ignored afterwards.
void DefineClass(lua_State* L, const ClassSpec& def) {
  const bool is_new = luaL_newmetatable(L, def.name) != 0;
  const int mt = lua_gettop(L);
  if (is_new) {
    for (const char* table : {"methods", "getters", "setters"}) {
      lua_newtable(L);
      lua_setfield(L, mt, table);
    }
    // Upvalue order matters: ClassIndex and ClassNewIndex expect the metatable as 1 and the alive
    // check as 2.
    lua_pushvalue(L, mt);
    void* alive = lua_newuserdatauv(L, sizeof(AliveFn), 0);
    *static_cast<AliveFn*>(alive) = def.alive;
    lua_pushcclosure(L, &ClassIndex, 2);
    lua_setfield(L, mt, "__index");
    lua_pushvalue(L, mt);
    alive = lua_newuserdatauv(L, sizeof(AliveFn), 0);
    *static_cast<AliveFn*>(alive) = def.alive;
    lua_pushcclosure(L, &ClassNewIndex, 2);
    lua_setfield(L, mt, "__newindex");
    lua_pushcfunction(L, &ClassToString);
    lua_setfield(L, mt, "__tostring");
    lua_pushboolean(L, 0);
    lua_setfield(L, mt, "__metatable");  // scripts cannot reach or change a class
    if (def.base != nullptr) {
      lua_pushstring(L, def.base);
      lua_setfield(L, mt, "base");
    }
  }
  for (const Member& m : def.members) {
    if (m.method != nullptr) {
      lua_getfield(L, mt, "methods");
      PushFunction(L, m.method);
      lua_setfield(L, -2, m.name);
      lua_pop(L, 1);
    }
    if (m.get != nullptr) {
      lua_getfield(L, mt, "getters");
      PushFunction(L, m.get);
      lua_setfield(L, -2, m.name);
      lua_pop(L, 1);
    }
    if (m.set != nullptr) {
      lua_getfield(L, mt, "setters");
      PushFunction(L, m.set);
      lua_setfield(L, -2, m.name);
      lua_pop(L, 1);
    }
  }
  lua_settop(L, mt - 1);
}

// Clears the name in this class alone. A member of the same name in a base class becomes visible
// through FindMember again.
void RemoveMember(lua_State* L, const char* cls, const char* member) {
  luaL_getmetatable(L, cls);
  if (lua_istable(L, -1)) {
    for (const char* table : {"methods", "getters", "setters"}) {
      lua_getfield(L, -1, table);
      lua_pushnil(L);
      lua_setfield(L, -2, member);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  // Static members live in the global class table of the same name.
  if (lua_getglobal(L, cls) == LUA_TTABLE) {
    lua_pushstring(L, member);
    lua_pushnil(L);
    lua_rawset(L, -3);  // raw: property tables refuse writes through their metatable
  }
  lua_pop(L, 1);
}

// Follows the base chain for methods and getters, then looks at the class's own global table.
// Setters are not searched, so a member with only a setter is reported as missing.
bool HasMember(lua_State* L, const char* cls, const char* member) {
  luaL_getmetatable(L, cls);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  const int mt = lua_gettop(L);
  lua_pushstring(L, member);
  // The pushed name sits right above the metatable, hence mt + 1 as the absolute key index.
  const int found = FindMember(L, mt, mt + 1, "methods", "getters");
  lua_settop(L, mt - 1);
  if (found != 0) { return true; }
  bool in_table = false;
  if (lua_getglobal(L, cls) == LUA_TTABLE) {
    lua_pushstring(L, member);
    lua_rawget(L, -2);
    in_table = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return in_table;
}

// Accepts a userdata of class cls or of a class derived from it. For a LuaBehaviour asked for as
// "Component" the first metatable differs, its base name leads to the Component metatable, and
// that one matches. The block's address is returned as it is, so a derived class must store the
// same C++ type as its base.
void* ToUserdata(lua_State* L, int idx, const char* cls) {
  void* p = lua_touserdata(L, idx);
  // Light userdata is refused because all of it shares one metatable, which says nothing about a
  // single value.
  if (p == nullptr || lua_islightuserdata(L, idx) || lua_getmetatable(L, idx) == 0) { return nullptr; }
  const int top = lua_gettop(L);
  while (true) {
    luaL_getmetatable(L, cls);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    if (same) { break; }
    if (lua_getfield(L, -1, "base") != LUA_TSTRING) {
      p = nullptr;
      break;
    }
    const std::string base = lua_tostring(L, -1);
    lua_pop(L, 2);
    luaL_getmetatable(L, base.c_str());
    if (!lua_istable(L, -1)) {
      p = nullptr;
      break;
    }
  }
  // top counted the metatable pushed by lua_getmetatable, so top - 1 is the caller's stack again
  // on each way out of the loop.
  lua_settop(L, top - 1);
  return p;
}

const char* ClassOf(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_getmetatable(L, idx) == 0) { return nullptr; }
  const char* name = nullptr;
  if (lua_getfield(L, -1, "__name") == LUA_TSTRING) {
    name = lua_tostring(L, -1);  // kept alive by the metatable
  }
  lua_pop(L, 2);
  return name;
}

// Walks a dotted path from the globals and leaves the last table on the stack; an empty path
// leaves the global table itself. A step that is missing, or holds something other than a table,
// is replaced by a new table.
void PushGlobalTable(lua_State* L, std::string_view path) {
  lua_pushglobaltable(L);
  while (!path.empty()) {
    const size_t dot = path.find('.');
    const std::string step(path.substr(0, dot));
    if (lua_getfield(L, -1, step.c_str()) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, step.c_str());
    }
    // Drops the parent, so one table remains however deep the path goes.
    lua_remove(L, -2);
    if (dot == std::string_view::npos) { break; }
    path.remove_prefix(dot + 1);
  }
}

// Pops the value on top of the stack and stores it. For "A.B.f" the table A.B is found or created
// and the value becomes its field f.
void SetGlobalPath(lua_State* L, std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) {
    lua_setglobal(L, std::string(path).c_str());
    return;
  }
  PushGlobalTable(L, path.substr(0, dot));
  // Moves the value above the table just pushed, where lua_setfield expects it.
  lua_insert(L, -2);
  lua_setfield(L, -2, std::string(path.substr(dot + 1)).c_str());
  lua_pop(L, 1);
}

// The table to fill must be on top of the stack, and it stays there.
void SetFunctions(lua_State* L, const std::vector<Function>& fns) {
  for (const Function& f : fns) {
    PushFunction(L, f.fn);
    lua_setfield(L, -2, f.name);
  }
}

// [SECTION] Value types

void PushVec2(lua_State* L, glm::vec2 v) { NewUserdata(L, "Vector2", v); }
void PushVec3(lua_State* L, glm::vec3 v) { NewUserdata(L, "Vector3", v); }
void PushQuat(lua_State* L, glm::quat q) { NewUserdata(L, "Quaternion", q); }
void PushColor(lua_State* L, glm::vec4 c) { NewUserdata(L, "Color", c); }
void PushRay(lua_State* L, const Ray& r) { NewUserdata(L, "Ray", r); }
const Ray* ToRay(lua_State* L, int idx) { return To<Ray>(L, idx, "Ray"); }

// [SECTION] Handles

void PushObject(lua_State* L, GameObject* obj) {
  if (obj == nullptr) {
    lua_pushnil(L);
    return;
  }
  NewUserdata(L, "GameObject", Handle<GameObject>(obj));
}

void PushTransform(lua_State* L, Transform* t) {
  if (t == nullptr) {
    lua_pushnil(L);
    return;
  }
  // Stores a handle to the owning object, the same C++ type PushObject uses. The class name tells
  // the two apart, and ToTransform gets back to the transform through the object.
  NewUserdata(L, "Transform", Handle<GameObject>(t->gameObject()));
}

// cls must be Component or have it in its base chain, otherwise ToComponent will not recognise the
// userdata.
void PushComponent(lua_State* L, Component* c, const char* cls) {
  if (c == nullptr) {
    lua_pushnil(L);
    return;
  }
  NewUserdata(L, cls, Handle<Component>(c));
}

// Gives null for a wrong class, for a handle that no longer resolves, and for an object that still
// resolves but is marked destroyed. Callers that need to tell these apart check the class first.
GameObject* ToObject(lua_State* L, int idx) {
  const auto* h = To<Handle<GameObject>>(L, idx, "GameObject");
  GameObject* obj = h != nullptr ? h->Get() : nullptr;
  return obj != nullptr && !obj->IsDestroyed() ? obj : nullptr;
}

Transform* ToTransform(lua_State* L, int idx) {
  const auto* h = To<Handle<GameObject>>(L, idx, "Transform");
  GameObject* obj = h != nullptr ? h->Get() : nullptr;
  return obj != nullptr && !obj->IsDestroyed() ? &obj->transform() : nullptr;
}

// A component's liveness follows its object: one without an object, or with a destroyed one, reads
// as null.
Component* ToComponent(lua_State* L, int idx) {
  const auto* h = To<Handle<Component>>(L, idx, "Component");
  Component* c = h != nullptr ? h->Get() : nullptr;
  return c != nullptr && c->gameObject() != nullptr && !c->gameObject()->IsDestroyed() ? c : nullptr;
}

// [SECTION] Dynamic values

void RegisterAnyPusher(std::type_index type, AnyPusher pusher) { Pushers()[type] = pusher; }

void PushAny(lua_State* L, const std::any& value) {
  if (!value.has_value()) {
    lua_pushnil(L);
    return;
  }
  // Types are compared exactly, so a pointer to a derived class does not match its base's branch.
  // Registered pushers come after the built-in types and cannot override them.
  const std::type_info& t = value.type();
  if (t == typeid(bool)) {
    lua_pushboolean(L, std::any_cast<bool>(value) ? 1 : 0);
  } else if (t == typeid(int)) {
    lua_pushinteger(L, std::any_cast<int>(value));
  } else if (t == typeid(int64_t)) {
    lua_pushinteger(L, std::any_cast<int64_t>(value));
  } else if (t == typeid(unsigned)) {
    // Widened to Lua's 64-bit integer, so 4294967295 arrives as that number and not as -1.
    lua_pushinteger(L, std::any_cast<unsigned>(value));
  } else if (t == typeid(float)) {
    lua_pushnumber(L, std::any_cast<float>(value));
  } else if (t == typeid(double)) {
    lua_pushnumber(L, std::any_cast<double>(value));
  } else if (t == typeid(std::string)) {
    const auto& s = std::any_cast<const std::string&>(value);
    lua_pushlstring(L, s.data(), s.size());
  } else if (t == typeid(const char*)) {
    lua_pushstring(L, std::any_cast<const char*>(value));
  } else if (t == typeid(glm::vec2)) {
    PushVec2(L, std::any_cast<glm::vec2>(value));
  } else if (t == typeid(glm::vec3)) {
    PushVec3(L, std::any_cast<glm::vec3>(value));
  } else if (t == typeid(glm::quat)) {
    PushQuat(L, std::any_cast<glm::quat>(value));
  } else if (t == typeid(Ray)) {
    PushRay(L, std::any_cast<Ray>(value));
  } else if (t == typeid(GameObject*)) {
    PushObject(L, std::any_cast<GameObject*>(value));
  } else if (t == typeid(Handle<GameObject>)) {
    // A handle whose object is gone yields a null pointer, which PushObject turns into nil.
    PushObject(L, std::any_cast<Handle<GameObject>>(value).Get());
  } else if (t == typeid(Transform*)) {
    PushTransform(L, std::any_cast<Transform*>(value));
  } else if (t == typeid(LuaRef)) {
    std::any_cast<const LuaRef&>(value).Push(L);
  } else if (auto it = Pushers().find(std::type_index(t)); it != Pushers().end()) {
    it->second(L, value);
  } else {
    // Stores the std::any itself, not its content, so ToAny can hand back the same type later.
    NewUserdata(L, kCppValue, value);
  }
}

std::string_view ArgTypeName(ArgType type) {
  switch (type) {
    case ArgType::Any:
      return "any";
    case ArgType::Bool:
      return "boolean";
    case ArgType::Int:
      return "int";
    case ArgType::Float:
      return "float";
    case ArgType::Double:
      return "double";
    case ArgType::String:
      return "string";
    case ArgType::Vec2:
      return "Vector2";
    case ArgType::Vec3:
      return "Vector3";
    case ArgType::Object:
      return "GameObject";
  }
  return "?";
}

// A specific type is checked strictly, and Any picks the C++ type from the Lua value. Failures
// throw ArgError instead of raising a Lua error, which lets a C++ caller such as CallFunc catch
// them one value at a time.
std::any ToAny(lua_State* L, int idx, ArgType type) {
  const auto fail = [&] {
    throw ArgError("expected " + std::string(ArgTypeName(type)) + ", got " + DescribeValue(L, idx));
  };
  const int lt = lua_type(L, idx);
  switch (type) {
    case ArgType::Bool:
      if (lt != LUA_TBOOLEAN) { fail(); }
      return lua_toboolean(L, idx) != 0;
    case ArgType::Int: {
      int64_t v = 0;
      if (!ExactInt(L, idx, INT32_MIN, INT32_MAX, &v)) { fail(); }
      return static_cast<int>(v);
    }
    case ArgType::Float: {
      if (lt != LUA_TNUMBER) { fail(); }
      const double d = lua_tonumber(L, idx);
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) { fail(); }
      return static_cast<float>(d);
    }
    case ArgType::Double:
      if (lt != LUA_TNUMBER) { fail(); }
      return static_cast<double>(lua_tonumber(L, idx));
    case ArgType::String: {
      if (lt != LUA_TSTRING) { fail(); }
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case ArgType::Vec2: {
      const auto* v = To<glm::vec2>(L, idx, "Vector2");
      if (v == nullptr) { fail(); }
      return *v;
    }
    case ArgType::Vec3: {
      const auto* v = To<glm::vec3>(L, idx, "Vector3");
      if (v == nullptr) { fail(); }
      return *v;
    }
    case ArgType::Object: {
      if (To<Handle<GameObject>>(L, idx, "GameObject") == nullptr) { fail(); }
      GameObject* obj = ToObject(L, idx);
      if (obj == nullptr) { throw ArgError("the GameObject is destroyed"); }
      return obj;
    }
    case ArgType::Any:
      break;
  }
  switch (lt) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx) != 0) {
        const lua_Integer v = lua_tointeger(L, idx);
        // Callers that any_cast the result depend on this choice: 5 becomes int, 3000000000
        // becomes int64_t, and a Lua float stays double even when integral, as with 3.0.
        if (v >= INT32_MIN && v <= INT32_MAX) { return static_cast<int>(v); }
        return static_cast<int64_t>(v);
      }
      return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case LUA_TUSERDATA: {
      if (const auto* v = To<glm::vec2>(L, idx, "Vector2")) { return *v; }
      if (const auto* v = To<glm::vec3>(L, idx, "Vector3")) { return *v; }
      if (const auto* v = To<glm::quat>(L, idx, "Quaternion")) { return *v; }
      if (const auto* v = To<glm::vec4>(L, idx, "Color")) { return *v; }
      if (const auto* v = ToRay(L, idx)) { return *v; }
      // The class is tested apart from liveness: a dead object must throw here and not fall
      // through to the generic reference at the end.
      if (To<Handle<GameObject>>(L, idx, "GameObject") != nullptr) {
        GameObject* obj = ToObject(L, idx);
        if (obj == nullptr) { throw ArgError("the GameObject is destroyed"); }
        return obj;
      }
      if (To<Handle<GameObject>>(L, idx, "Transform") != nullptr) {
        Transform* t = ToTransform(L, idx);
        if (t == nullptr) { throw ArgError("the Transform is destroyed"); }
        return t;
      }
      if (To<Handle<Component>>(L, idx, "Component") != nullptr) {
        Component* c = ToComponent(L, idx);
        if (c == nullptr) { throw ArgError("the Component is destroyed"); }
        return c;
      }
      // Returns a copy of the stored std::any, so the result holds the original value and not an
      // any nested in another.
      if (const auto* v = To<std::any>(L, idx, kCppValue)) { return *v; }
      return LuaRef(L, idx);
    }
    default:
      // Tables, functions and the remaining types have no C++ counterpart, so they are kept alive
      // in the registry and passed by reference.
      return LuaRef(L, idx);
  }
}

// The closure owns a reference to the Lua function, so it can be stored and called after the stack
// slot is gone. It returns 0.0 when the reference has no state any more or the call fails.
std::function<double(double, double)> ToFunc(lua_State* L, int idx, std::string context) {
  LuaRef fn(L, idx);
  return [fn, context](double a, double b) {
    lua_State* s = fn.state();
    if (s == nullptr) { return 0.0; }
    double out = 0.0;
    // The pushes, the call and the result check all run inside the protected body, so an error
    // from any of them ends there. out is written last and keeps its 0.0 if one occurs.
    LuaHost::From(s)->Protected(
        [&](lua_State* t) {
          fn.Push(t);
          lua_pushnumber(t, a);
          lua_pushnumber(t, b);
          lua_call(t, 2, 1);
          if (lua_type(t, -1) != LUA_TNUMBER) {
            luaL_error(t, "the function must return a number, it returned %s", DescribeValue(t, -1).c_str());
          }
          out = lua_tonumber(t, -1);
        },
        context);
    return out;
  };
}

}  // namespace eng::lua
