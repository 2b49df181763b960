// Our thin binding layer over the Lua C API: registry references that outlive nothing they
// should not, argument readers whose errors name the function and the argument's position,
// userdata classes with methods and properties (a handle that no longer resolves reads nil),
// value types passed by copy (vectors, quaternions, colours, rays), scene objects and
// components as generation handles, and the conversion of dynamically typed values.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <lua.hpp>

#include "engine/core/handle.h"
#include "engine/lua/lua_host.h"

namespace eng {
class GameObject;
class Component;
class Transform;
}  // namespace eng

namespace eng::lua {

// [SECTION] References

// A reference to a Lua value held in the registry. Copies take their own reference. Once the
// state is closed the reference is inert (pushes nil, releases nothing).
class LuaRef {
 public:
  LuaRef() = default;
  LuaRef(lua_State* L, int idx);  // refers to the value at idx (left on the stack)
  LuaRef(const LuaRef& other);
  LuaRef(LuaRef&& other) noexcept;
  LuaRef& operator=(const LuaRef& other);
  LuaRef& operator=(LuaRef&& other) noexcept;
  ~LuaRef();

  void Reset();
  bool IsNull() const { return ref_ == LUA_NOREF || ref_ == LUA_REFNIL; }
  // The state is open and the reference set.
  bool IsLive() const { return !IsNull() && token_ && token_->L != nullptr; }
  lua_State* state() const { return token_ ? token_->L : nullptr; }
  // Pushes the value, or nil; true when a live value was pushed.
  bool Push(lua_State* L) const;
  // The identity of the value when it was referenced (tables, functions, userdata).
  const void* Pointer() const { return ptr_; }

 private:
  std::shared_ptr<StateToken> token_;
  int ref_ = LUA_NOREF;
  const void* ptr_ = nullptr;
};

// [SECTION] Argument readers

// Lua index base and function name for error texts: argument 1 is at Lua index `first`
// (2 for methods called with ':', so self is not counted).
class Args {
 public:
  Args(lua_State* L, const char* fn, int first = 1) : L_(L), fn_(fn), first_(first) {}

  int Count() const;
  bool Has(int pos) const;  // present and not nil
  int Int(int pos) const;   // exact integral number within 32 bits
  int64_t Int64(int pos) const;
  float Float(int pos) const;  // any finite number within float range (nearest float)
  double Double(int pos) const;
  bool Bool(int pos) const;           // booleans only
  std::string String(int pos) const;  // strings only
  glm::vec2 Vec2(int pos) const;
  glm::vec3 Vec3(int pos) const;
  glm::quat Quat(int pos) const;
  glm::vec4 Color(int pos) const;
  // A function or table; the Lua index.
  int Function(int pos) const;
  int Table(int pos) const;
  GameObject* Object(int pos) const;  // a live scene object
  // Defaults when the argument is absent or nil.
  int OptInt(int pos, int def) const { return Has(pos) ? Int(pos) : def; }
  float OptFloat(int pos, float def) const { return Has(pos) ? Float(pos) : def; }
  bool OptBool(int pos, bool def) const { return Has(pos) ? Bool(pos) : def; }
  std::string OptString(int pos, std::string def) const { return Has(pos) ? String(pos) : std::move(def); }

  int Index(int pos) const { return first_ + pos - 1; }
  const char* fn() const { return fn_; }
  [[noreturn]] void Fail(int pos, std::string_view expected) const;

 private:
  lua_State* L_;
  const char* fn_;
  int first_;
};

// "number 2.5", "string", "nil", "GameObject": what a value is, for error texts.
std::string DescribeValue(lua_State* L, int idx);
// Exactness rules shared with the message conversion; false when the number does not fit.
bool ExactInt(lua_State* L, int idx, int64_t min, int64_t max, int64_t* out);

// [SECTION] Userdata classes

// Pushes fn wrapped so that a C++ exception out of it becomes a Lua error with its text (a
// foreign exception must never cross the library's frames). Classes and SetFunctions use it.
void PushFunction(lua_State* L, lua_CFunction fn);

struct Member {
  const char* name;
  lua_CFunction method = nullptr;  // called with ':'
  lua_CFunction get = nullptr;     // obj.name
  lua_CFunction set = nullptr;     // obj.name = v (value at index 3)
};

struct ClassSpec {
  const char* name;
  const char* base = nullptr;  // looked up after this class
  std::vector<Member> members;
  // False when the object the userdata names is gone: every read then gives nil.
  bool (*alive)(lua_State* L, int idx) = nullptr;
};

// Creates (or extends) the class's metatable. Members named in the black list are left out.
void DefineClass(lua_State* L, const ClassSpec& def);
// Drops a member from a defined class (the export black list).
void RemoveMember(lua_State* L, const char* cls, const char* member);
// Whether the class's metatable (or a base) offers the member.
bool HasMember(lua_State* L, const char* cls, const char* member);

// Userdata of class cls holding a T (destroyed by __gc).
template <class T>
T* NewUserdata(lua_State* L, const char* cls, T value) {
  void* mem = lua_newuserdatauv(L, sizeof(T), 0);
  T* obj = new (mem) T(std::move(value));
  luaL_getmetatable(L, cls);
  lua_setmetatable(L, -2);
  return obj;
}
// The T inside a userdata of class cls or a class derived from it; null otherwise.
void* ToUserdata(lua_State* L, int idx, const char* cls);
template <class T>
T* To(lua_State* L, int idx, const char* cls) {
  return static_cast<T*>(ToUserdata(L, idx, cls));
}
// The class name of a userdata made here, or null.
const char* ClassOf(lua_State* L, int idx);
// Registers the destructor of T for the class (called by __gc).
template <class T>
void SetDestructor(lua_State* L, const char* cls) {
  luaL_getmetatable(L, cls);
  lua_pushcfunction(L, [](lua_State* s) -> int {
    if (void* p = lua_touserdata(s, 1)) { static_cast<T*>(p)->~T(); }
    return 0;
  });
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
}

// Sets t[name] = value at the top (popped) for a dotted path of global tables ("Core.Audio"),
// creating the tables on the way. SetPath(L, "Core.Audio.AudioHelper") with the table on top.
void SetGlobalPath(lua_State* L, std::string_view path);
// Pushes the table at a dotted global path, creating it when missing.
void PushGlobalTable(lua_State* L, std::string_view path);
// Registers functions into the table on top of the stack.
struct Function {
  const char* name;
  lua_CFunction fn;
};
void SetFunctions(lua_State* L, const std::vector<Function>& fns);

// [SECTION] Value types and handles

struct Ray {
  glm::vec3 origin{0.0F};
  glm::vec3 direction{0.0F, 0.0F, 1.0F};
};

void PushVec2(lua_State* L, glm::vec2 v);
void PushVec3(lua_State* L, glm::vec3 v);
void PushQuat(lua_State* L, glm::quat q);
void PushColor(lua_State* L, glm::vec4 c);
void PushRay(lua_State* L, const Ray& r);
const Ray* ToRay(lua_State* L, int idx);

// Scene objects, transforms and components travel as handles: a destroyed one reads nil.
void PushObject(lua_State* L, GameObject* obj);  // nil for null
void PushTransform(lua_State* L, Transform* t);
// Pushes a component as cls (a class defined with base "Component"), nil for null.
void PushComponent(lua_State* L, Component* c, const char* cls = "Component");
GameObject* ToObject(lua_State* L, int idx);  // null when not one or gone
Transform* ToTransform(lua_State* L, int idx);
Component* ToComponent(lua_State* L, int idx);

// Components of a registered type name are pushed as that Lua class (a class with base
// "Component"), so GetComponent("Animator") gives an object with the animator's members.
void RegisterComponentClass(const std::string& type_name, const std::string& cls);
// GetComponent(kind) also finds a component for which is() holds (base classes by name).
void RegisterComponentKind(const std::string& kind, bool (*is)(Component*));
// Pushes a component as the class registered for its type name, nil for null.
void PushComponentOf(lua_State* L, Component* c);

// [SECTION] Dynamic values

// Pushes a dynamically typed value: bool, integers, float, double, strings, the vector types,
// scene objects; other registered types through their pusher; anything else as an opaque value
// Lua can hand back unchanged. An empty value is nil.
void PushAny(lua_State* L, const std::any& value);
using AnyPusher = void (*)(lua_State* L, const std::any& value);
void RegisterAnyPusher(std::type_index type, AnyPusher pusher);

// The value's C++ type expected at a position (message arguments, callback parameters).
enum class ArgType { Any, Bool, Int, Float, Double, String, Vec2, Vec3, Object };
std::string_view ArgTypeName(ArgType type);
// Converts the value at idx to the type, or throws ArgError with what was wrong. Any: booleans,
// integral numbers as int (int64 when wider), other numbers as double, strings, vectors,
// scene objects, opaque values back as they were, tables and functions as LuaRef, nil empty.
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
std::any ToAny(lua_State* L, int idx, ArgType type = ArgType::Any);

// [SECTION] Callbacks

// A Lua function as a C++ callback of the listed shapes: actions of zero to two parameters
// (int, float, double, bool, std::string, glm::vec2, GameObject*, Transform*) and a function of
// two doubles returning a double. The callback keeps the function referenced; each call is
// protected (an error is logged with context and, for the function, the result is 0); once the
// state is closed a call does nothing.
template <class... A>
std::function<void(A...)> ToAction(lua_State* L, int idx, std::string context) {
  static_assert(sizeof...(A) <= 2, "actions take at most two parameters");
  LuaRef fn(L, idx);
  return [fn, context](A... a) {
    lua_State* s = fn.state();
    if (s == nullptr) { return; }
    LuaHost::From(s)->Protected(
        [&](lua_State* t) {
          fn.Push(t);
          (PushAny(t, std::any(a)), ...);
          lua_call(t, static_cast<int>(sizeof...(A)), 0);
        },
        context);
  };
}
std::function<double(double, double)> ToFunc(lua_State* L, int idx, std::string context);

// The engine's core kinds: value types, GameObject, Transform, Component, Time, Screen,
// Input, Mathf and LayerMask-free helpers. Called once per state by the host's owner.
void OpenCoreKinds(lua_State* L);

}  // namespace eng::lua
