// The engine's core kinds as Lua classes: the value types (Vector2, Vector3, Quaternion,
// Color, Ray) with their operators, GameObject, Transform and Component as generation
// handles (a destroyed one reads nil), and Time, Screen, Input and Mathf.
#include <cmath>
#include <string>

#include <glm/gtx/norm.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tags_layers.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/lua/lua_behaviour.h"
#include "engine/lua/lua_bind.h"
#include "engine/lua/lua_task.h"

namespace eng::lua {

namespace {

// [SECTION] Value types

template <class T>
T& Self(lua_State* L, const char* cls) {
  // To also accepts a class derived from cls and gives null for anything else. The reference
  // returned points into the userdata's own memory, so a setter that writes through it changes the
  // script's value in place, without pushing a new one.
  T* v = To<T>(L, 1, cls);
  // luaL_error does not return, so the dereference below is reached only with a valid pointer.
  if (v == nullptr) { luaL_error(L, "%s method called on %s", cls, DescribeValue(L, 1).c_str()); }
  return *v;
}

// Returns 1, the number of results a lua_CFunction reports, so that a getter can end with "return
// PushNum(...)".
int PushNum(lua_State* L, double v) {
  lua_pushnumber(L, v);
  return 1;
}

// Vector3
int V3New(lua_State* L) {
  // Absent or nil coordinates become 0, so Vector3.New(1) gives (1, 0, 0). A value that is present
  // but not a number is still an error.
  const Args a(L, "Vector3.New");
  PushVec3(L, {a.OptFloat(1, 0), a.OptFloat(2, 0), a.OptFloat(3, 0)});
  return 1;
}
int V3Call(lua_State* L) {  // Vector3(x, y, z)
  // Lua passes the called table itself as the first value to __call, so the coordinates start at
  // index 2. Vector3(1, 2) reads indices 2, 3 and 4 and gives (1, 2, 0).
  const Args a(L, "Vector3", 2);
  PushVec3(L, {a.OptFloat(1, 0), a.OptFloat(2, 0), a.OptFloat(3, 0)});
  return 1;
}
// Here idx is a plain Lua index. It doubles as the argument position in the error text because the
// operators and static functions that use this helper have their first argument at index 1.
glm::vec3 V3Arg(lua_State* L, int idx, const char* fn) {
  const auto* v = To<glm::vec3>(L, idx, "Vector3");
  if (v == nullptr) {
    luaL_error(L, "%s: argument %d: expected Vector3, got %s", fn, idx, DescribeValue(L, idx).c_str());
  }
  // The fallback is not reached at run time, since luaL_error above leaves the function when v is
  // null.
  return v != nullptr ? *v : glm::vec3{};
}
// Lua calls this when either operand has the metamethod, so both sides are checked: v + 1 ends in
// the error for argument 2.
int V3Add(lua_State* L) {
  PushVec3(L, V3Arg(L, 1, "Vector3 +") + V3Arg(L, 2, "Vector3 +"));
  return 1;
}
int V3Sub(lua_State* L) {
  PushVec3(L, V3Arg(L, 1, "Vector3 -") - V3Arg(L, 2, "Vector3 -"));
  return 1;
}
int V3Mul(lua_State* L) {
  // Lua keeps the operands in written order, so 2 * v arrives with the number first and v * 2 with
  // it second. The test is for a real number, so a numeric string such as "2" goes to the other
  // branch and is rejected there as not a Vector3.
  if (lua_type(L, 1) == LUA_TNUMBER) {
    PushVec3(L, static_cast<float>(lua_tonumber(L, 1)) * V3Arg(L, 2, "Vector3 *"));
  } else {
    const Args a(L, "Vector3 *");
    // The right side must be a number: v * v is an error, not a product by component. Dot and
    // Cross cover the products of two vectors.
    PushVec3(L, V3Arg(L, 1, "Vector3 *") * a.Float(2));
  }
  return 1;
}
int V3Div(lua_State* L) {
  const Args a(L, "Vector3 /");
  // Just vector / number is accepted. 2 / v also arrives here, through the right operand's
  // metamethod, and fails on argument 1.
  PushVec3(L, V3Arg(L, 1, "Vector3 /") / a.Float(2));
  return 1;
}
int V3Unm(lua_State* L) {
  // Lua passes the operand of a unary minus twice; the second copy is ignored.
  PushVec3(L, -V3Arg(L, 1, "Vector3 -"));
  return 1;
}
int V3Eq(lua_State* L) {
  // Lua tries __eq for two different userdata even when their classes differ, so a foreign operand
  // must give false here instead of an error. The comparison is exact for each component, with no
  // tolerance.
  const auto* a = To<glm::vec3>(L, 1, "Vector3");
  const auto* b = To<glm::vec3>(L, 2, "Vector3");
  lua_pushboolean(L, a != nullptr && b != nullptr && *a == *b);
  return 1;
}
int V3ToString(lua_State* L) {
  const glm::vec3 v = Self<glm::vec3>(L, "Vector3");
  // Lua's own %f takes a double and uses Lua's usual number format, not the fixed six decimals of
  // printf: 1.5 prints as 1.5 and 1 as 1.0. This is why the floats are widened first.
  lua_pushfstring(L, "(%f, %f, %f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
  return 1;
}
int V3Distance(lua_State* L) {
  return PushNum(L, glm::distance(V3Arg(L, 1, "Vector3.Distance"), V3Arg(L, 2, "Vector3.Distance")));
}
int V3Dot(lua_State* L) {
  return PushNum(L, glm::dot(V3Arg(L, 1, "Vector3.Dot"), V3Arg(L, 2, "Vector3.Dot")));
}
int V3Cross(lua_State* L) {
  // The order of the arguments sets the sign: the cross product of right (1, 0, 0) and up (0, 1,
  // 0) is forward (0, 0, 1), and swapping them gives (0, 0, -1).
  PushVec3(L, glm::cross(V3Arg(L, 1, "Vector3.Cross"), V3Arg(L, 2, "Vector3.Cross")));
  return 1;
}
int V3Lerp(lua_State* L) {
  const Args a(L, "Vector3.Lerp");
  // Clamping keeps the result on the segment between the two points. From (0, 0, 0) to (10, 0, 0),
  // t = 0.25 gives (2.5, 0, 0) and t = 3 gives the end point.
  const float t = std::clamp(a.Float(3), 0.0F, 1.0F);
  PushVec3(L, glm::mix(a.Vec3(1), a.Vec3(2), t));
  return 1;
}

// Vector2
int V2New(lua_State* L) {
  const Args a(L, "Vector2.New");
  PushVec2(L, {a.OptFloat(1, 0), a.OptFloat(2, 0)});
  return 1;
}
int V2Call(lua_State* L) {
  // As with Vector3, the called table is at index 1, so Vector2(3) reads x from index 2 and gives
  // (3, 0).
  const Args a(L, "Vector2", 2);
  PushVec2(L, {a.OptFloat(1, 0), a.OptFloat(2, 0)});
  return 1;
}
int V2Add(lua_State* L) {
  const Args a(L, "Vector2 +");
  PushVec2(L, a.Vec2(1) + a.Vec2(2));
  return 1;
}
int V2Sub(lua_State* L) {
  const Args a(L, "Vector2 -");
  PushVec2(L, a.Vec2(1) - a.Vec2(2));
  return 1;
}
int V2Mul(lua_State* L) {
  const Args a(L, "Vector2 *");
  // Either operand may be the number; the other one must then be a Vector2, so the product of two
  // Vector2 values fails in Float.
  if (lua_type(L, 1) == LUA_TNUMBER) {
    PushVec2(L, a.Float(1) * a.Vec2(2));
  } else {
    PushVec2(L, a.Vec2(1) * a.Float(2));
  }
  return 1;
}
int V2Eq(lua_State* L) {
  // A userdata of another class compares unequal here without raising an error, as in V3Eq.
  const auto* a = To<glm::vec2>(L, 1, "Vector2");
  const auto* b = To<glm::vec2>(L, 2, "Vector2");
  lua_pushboolean(L, a != nullptr && b != nullptr && *a == *b);
  return 1;
}
int V2ToString(lua_State* L) {
  const glm::vec2 v = Self<glm::vec2>(L, "Vector2");
  lua_pushfstring(L, "(%f, %f)", static_cast<double>(v.x), static_cast<double>(v.y));
  return 1;
}
int V2Distance(lua_State* L) {
  const Args a(L, "Vector2.Distance");
  return PushNum(L, glm::distance(a.Vec2(1), a.Vec2(2)));
}

// Quaternion
int QEuler(lua_State* L) {
  const Args a(L, "Quaternion.Euler");
  // Accepts one Vector3 or three separate numbers. A userdata of any class takes the first path,
  // so a wrong one is reported as a bad Vector3. In the second form all three numbers are
  // required, with no default of 0.
  if (lua_type(L, 1) == LUA_TUSERDATA) {
    PushQuat(L, EulerToQuat(a.Vec3(1)));
  } else {
    PushQuat(L, EulerToQuat({a.Float(1), a.Float(2), a.Float(3)}));
  }
  return 1;
}
int QMul(lua_State* L) {
  const Args a(L, "Quaternion *");
  // The left operand must be a Quaternion, so 2 * q is rejected here. For v * q Lua picks the
  // Vector3 metamethod first, and V3Mul rejects the quaternion as its factor.
  const glm::quat q = a.Quat(1);
  // The class of the right operand chooses the meaning: a Vector3 is rotated and comes back as a
  // Vector3, while a Quaternion is combined, so that a * b applies b first and then a.
  if (To<glm::vec3>(L, 2, "Vector3") != nullptr) {
    PushVec3(L, q * a.Vec3(2));
  } else {
    PushQuat(L, q * a.Quat(2));
  }
  return 1;
}
int QEq(lua_State* L) {
  const auto* a = To<glm::quat>(L, 1, "Quaternion");
  const auto* b = To<glm::quat>(L, 2, "Quaternion");
  // Compares the four stored numbers, not the rotation they stand for: q and its negation turn a
  // vector the same way but are unequal here.
  lua_pushboolean(L, a != nullptr && b != nullptr && *a == *b);
  return 1;
}
int QLookRotation(lua_State* L) {
  const Args a(L, "Quaternion.LookRotation");
  // The second argument, the up direction, may be left out or nil and then is +Y, the same vector
  // as Vector3.up.
  PushQuat(L, LookRotation(a.Vec3(1), a.Has(2) ? a.Vec3(2) : glm::vec3(0, 1, 0)));
  return 1;
}

// Color
int ColorNew(lua_State* L) {
  const Args a(L, "Color.New");
  // Alpha defaults to 1 while the other channels default to 0, so Color.New(1, 0, 0) is opaque red
  // and Color.New() opaque black. The channels are not clamped to a range here.
  PushColor(L, {a.OptFloat(1, 0), a.OptFloat(2, 0), a.OptFloat(3, 0), a.OptFloat(4, 1)});
  return 1;
}
int ColorEq(lua_State* L) {
  const auto* a = To<glm::vec4>(L, 1, "Color");
  const auto* b = To<glm::vec4>(L, 2, "Color");
  lua_pushboolean(L, a != nullptr && b != nullptr && *a == *b);
  return 1;
}

// Ray
int RayNew(lua_State* L) {
  const Args a(L, "Ray.New");
  const glm::vec3 dir = a.Vec3(2);
  const float len = glm::length(dir);
  // Direction is stored with length 1 so that the argument of GetPoint is a distance: (0, 3, 4)
  // has length 5 and becomes (0, 0.6, 0.8). A zero direction would divide 0 by 0, so it is
  // replaced by +Z, the default of the Ray struct.
  PushRay(L, {a.Vec3(1), len > 0.0F ? dir / len : glm::vec3(0, 0, 1)});
  return 1;
}
int RayGetPoint(lua_State* L) {
  // Called as ray:GetPoint(d), so self is at index 1 and d, though at index 2, counts as argument
  // 1 in errors.
  const Args a(L, "Ray.GetPoint", 2);
  const Ray& r = Self<Ray>(L, "Ray");
  // A negative distance is accepted and gives a point behind the origin.
  PushVec3(L, r.origin + r.direction * a.Float(1));
  return 1;
}

// Getters and setters of the components of the value types.
#define PARAPET_LUA_FIELD(T, cls, field)                               \
  Member {                                                             \
    #field, nullptr,                                                   \
        [](lua_State* s) -> int {                                      \
          lua_pushnumber(s, Self<T>(s, cls).field);                    \
          return 1;                                                    \
        },                                                             \
        [](lua_State* s) -> int {                                      \
          Self<T>(s, cls).field = Args(s, cls "." #field, 3).Float(1); \
          return 0;                                                    \
        }                                                              \
  }

// The class must already be defined, because the metatable is looked up by name and the field set
// on it. The function goes through PushFunction so that an exception from an argument reader turns
// into a Lua error.
void SetMeta(lua_State* L, const char* cls, const char* event, lua_CFunction fn) {
  luaL_getmetatable(L, cls);
  PushFunction(L, fn);
  lua_setfield(L, -2, event);
  lua_pop(L, 1);
}

// A global class table with its static functions; calling it constructs when ctor is given.
void ClassTable(lua_State* L, const char* name, const std::vector<Function>& fns,
                lua_CFunction ctor = nullptr) {
  // This global table holds the static functions and constants a script reaches as Vector3.New or
  // Vector3.zero. It is separate from the class's metatable, which serves the instances.
  PushGlobalTable(L, name);
  SetFunctions(L, fns);
  if (ctor != nullptr) {
    // Calling a table needs __call in that table's own metatable, so a second small table is made
    // for it. Without ctor the class table is not callable, and values come from its static
    // functions.
    lua_newtable(L);
    PushFunction(L, ctor);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
  }
  lua_pop(L, 1);
}

void SetConstant(lua_State* L, const char* cls, const char* name, void (*push)(lua_State*)) {
  PushGlobalTable(L, cls);
  push(L);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

// For each type the order matters: DefineClass creates the metatable that SetMeta then extends
// with operators. None of these classes has an alive check, as a value held by copy cannot go
// stale.
void OpenValueTypes(lua_State* L) {
  DefineClass(L, {"Vector3",
                  nullptr,
                  {PARAPET_LUA_FIELD(glm::vec3, "Vector3", x),
                   PARAPET_LUA_FIELD(glm::vec3, "Vector3", y),
                   PARAPET_LUA_FIELD(glm::vec3, "Vector3", z),
                   {"magnitude", nullptr,
                    [](lua_State* s) { return PushNum(s, glm::length(Self<glm::vec3>(s, "Vector3"))); }},
                   {"sqrMagnitude", nullptr,
                    [](lua_State* s) { return PushNum(s, glm::length2(Self<glm::vec3>(s, "Vector3"))); }},
                   {"normalized", nullptr, [](lua_State* s) {
                      const glm::vec3 v = Self<glm::vec3>(s, "Vector3");
                      const float len = glm::length(v);
                      // Lengths up to 1e-6 give the zero vector, which avoids dividing by zero or
                      // by rounding noise. (0, 3, 4) gives (0, 0.6, 0.8). Ray.New differs: it
                      // falls back to +Z, since a ray needs some direction.
                      PushVec3(s, len > 1e-6F ? v / len : glm::vec3(0.0F));
                      return 1;
                    }}}});
  SetMeta(L, "Vector3", "__add", &V3Add);
  SetMeta(L, "Vector3", "__sub", &V3Sub);
  SetMeta(L, "Vector3", "__mul", &V3Mul);
  SetMeta(L, "Vector3", "__div", &V3Div);
  SetMeta(L, "Vector3", "__unm", &V3Unm);
  SetMeta(L, "Vector3", "__eq", &V3Eq);
  SetMeta(L, "Vector3", "__tostring", &V3ToString);
  ClassTable(
      L, "Vector3",
      {{"New", &V3New}, {"Distance", &V3Distance}, {"Dot", &V3Dot}, {"Cross", &V3Cross}, {"Lerp", &V3Lerp}},
      &V3Call);
  SetConstant(L, "Vector3", "zero", [](lua_State* s) { PushVec3(s, {0, 0, 0}); });
  SetConstant(L, "Vector3", "one", [](lua_State* s) { PushVec3(s, {1, 1, 1}); });
  SetConstant(L, "Vector3", "up", [](lua_State* s) { PushVec3(s, {0, 1, 0}); });
  // Forward is +Z, matching the default direction of Ray.
  SetConstant(L, "Vector3", "forward", [](lua_State* s) { PushVec3(s, {0, 0, 1}); });
  SetConstant(L, "Vector3", "right", [](lua_State* s) { PushVec3(s, {1, 0, 0}); });

  DefineClass(L, {"Vector2",
                  nullptr,
                  {PARAPET_LUA_FIELD(glm::vec2, "Vector2", x),
                   PARAPET_LUA_FIELD(glm::vec2, "Vector2", y),
                   {"magnitude", nullptr,
                    [](lua_State* s) { return PushNum(s, glm::length(Self<glm::vec2>(s, "Vector2"))); }}}});
  SetMeta(L, "Vector2", "__add", &V2Add);
  SetMeta(L, "Vector2", "__sub", &V2Sub);
  SetMeta(L, "Vector2", "__mul", &V2Mul);
  SetMeta(L, "Vector2", "__eq", &V2Eq);
  SetMeta(L, "Vector2", "__tostring", &V2ToString);
  ClassTable(L, "Vector2", {{"New", &V2New}, {"Distance", &V2Distance}}, &V2Call);
  SetConstant(L, "Vector2", "zero", [](lua_State* s) { PushVec2(s, {0, 0}); });
  SetConstant(L, "Vector2", "one", [](lua_State* s) { PushVec2(s, {1, 1}); });

  DefineClass(L, {"Quaternion",
                  nullptr,
                  {PARAPET_LUA_FIELD(glm::quat, "Quaternion", x),
                   PARAPET_LUA_FIELD(glm::quat, "Quaternion", y),
                   PARAPET_LUA_FIELD(glm::quat, "Quaternion", z),
                   PARAPET_LUA_FIELD(glm::quat, "Quaternion", w),
                   {"eulerAngles", nullptr, [](lua_State* s) {
                      // The angles are worked out from the quaternion on each read. There is no
                      // setter, so a script builds a rotation from angles with Quaternion.Euler.
                      PushVec3(s, QuatToEuler(Self<glm::quat>(s, "Quaternion")));
                      return 1;
                    }}}});
  SetMeta(L, "Quaternion", "__mul", &QMul);
  SetMeta(L, "Quaternion", "__eq", &QEq);
  // No constructor is given, so Quaternion(...) is not a call; scripts start from Euler,
  // LookRotation or identity.
  ClassTable(L, "Quaternion", {{"Euler", &QEuler}, {"LookRotation", &QLookRotation}});
  // The constructor of glm::quat takes w first by default, so this is w = 1 with x, y and z = 0,
  // the rotation that changes nothing.
  SetConstant(L, "Quaternion", "identity", [](lua_State* s) { PushQuat(s, glm::quat(1, 0, 0, 0)); });

  // The fields r, g, b and a are glm's other names for the x, y, z and w of the vec4 that holds
  // the colour.
  DefineClass(L, {"Color",
                  nullptr,
                  {PARAPET_LUA_FIELD(glm::vec4, "Color", r), PARAPET_LUA_FIELD(glm::vec4, "Color", g),
                   PARAPET_LUA_FIELD(glm::vec4, "Color", b), PARAPET_LUA_FIELD(glm::vec4, "Color", a)}});
  SetMeta(L, "Color", "__eq", &ColorEq);
  ClassTable(L, "Color", {{"New", &ColorNew}}, nullptr);
  SetConstant(L, "Color", "white", [](lua_State* s) { PushColor(s, {1, 1, 1, 1}); });
  SetConstant(L, "Color", "black", [](lua_State* s) { PushColor(s, {0, 0, 0, 1}); });
  SetConstant(L, "Color", "red", [](lua_State* s) { PushColor(s, {1, 0, 0, 1}); });
  SetConstant(L, "Color", "clear", [](lua_State* s) { PushColor(s, {0, 0, 0, 0}); });

  // Both fields have a getter but no setter, so a script cannot undo the unit length that Ray.New
  // establishes; to change a ray it makes a new one.
  DefineClass(L, {"Ray",
                  nullptr,
                  {{"origin", nullptr,
                    [](lua_State* s) {
                      // Pushes a copy: writing to ray.origin.x changes that copy and leaves the
                      // ray as it was.
                      PushVec3(s, Self<Ray>(s, "Ray").origin);
                      return 1;
                    }},
                   {"direction", nullptr,
                    [](lua_State* s) {
                      PushVec3(s, Self<Ray>(s, "Ray").direction);
                      return 1;
                    }},
                   {"GetPoint", &RayGetPoint}}});
  ClassTable(L, "Ray", {{"New", &RayNew}});
}

// [SECTION] Handles

bool ObjectAlive(lua_State* L, int idx) { return ToObject(L, idx) != nullptr; }
// Resolves the handle afresh on each check and keeps no flag, so the answer follows the state of
// the scene at that moment.
bool TransformAlive(lua_State* L, int idx) { return ToTransform(L, idx) != nullptr; }
bool ComponentAlive(lua_State* L, int idx) { return ToComponent(L, idx) != nullptr; }

// Resolves self for the GameObject members. The alive check already answers reads on a destroyed
// object with nil; this error covers an accessor that is reached all the same, such as a method
// fetched earlier and called with a dead or wrong self. fn names the member in the message.
GameObject& SelfObject(lua_State* L, const char* fn) {
  GameObject* obj = ToObject(L, 1);
  if (obj == nullptr) {
    luaL_error(L, "%s: the GameObject is destroyed or not one (%s)", fn, DescribeValue(L, 1).c_str());
  }
  return *obj;
}
Transform& SelfTransform(lua_State* L, const char* fn) {
  Transform* t = ToTransform(L, 1);
  if (t == nullptr) {
    luaL_error(L, "%s: the Transform is destroyed or not one (%s)", fn, DescribeValue(L, 1).c_str());
  }
  // Reached only with a resolved pointer. The reference is meant for the current call; between
  // calls the script holds the handle, not the pointer.
  return *t;
}
Component& SelfComponent(lua_State* L, const char* fn) {
  Component* c = ToComponent(L, 1);
  if (c == nullptr) {
    luaL_error(L, "%s: the Component is destroyed or not one (%s)", fn, DescribeValue(L, 1).c_str());
  }
  return *c;
}

// Shared by GameObject and Transform, whose userdata are both read as a Handle<GameObject>. If the
// payload of either class changes, this function must change with it.
int HandleEq(lua_State* L) {
  const auto* a = static_cast<const Handle<GameObject>*>(lua_touserdata(L, 1));
  const auto* b = static_cast<const Handle<GameObject>*>(lua_touserdata(L, 2));
  const char* ca = ClassOf(L, 1);
  const char* cb = ClassOf(L, 2);
  // The class names are compared before the ids, and && stops at the first false, so the memory of
  // a userdata of some other class is not read as a handle. It also keeps a GameObject unequal to
  // its own Transform. The ids are compared as stored, without resolving them to an object.
  lua_pushboolean(L, a != nullptr && b != nullptr && ca != nullptr && cb != nullptr &&
                         std::string_view(ca) == cb && a->Id() == b->Id());
  return 1;
}
int ComponentEq(lua_State* L) {
  Component* a = ToComponent(L, 1);
  Component* b = ToComponent(L, 2);
  // Resolves both sides and compares the component pointers, so the Lua class names play no part.
  // Two handles that no longer resolve are both null and count as unequal, because a must not be
  // null.
  lua_pushboolean(L, a != nullptr && a == b);
  return 1;
}

// The Lua class for a component's type name ("Component" when none is known), and the kinds a
// GetComponent by name may also mean (a base class: "Renderer" finds a MeshRenderer).
std::unordered_map<std::string, std::string>& ComponentClasses() {
  // A static inside the function is created at first use, so registering works even during static
  // initialisation elsewhere. The map belongs to the process, not to one Lua state: a registration
  // holds for all states.
  static std::unordered_map<std::string, std::string> classes;
  return classes;
}
std::unordered_map<std::string, bool (*)(Component*)>& ComponentKinds() {
  // Maps a kind's name to the test that tells whether a component belongs to it; shared by the
  // whole process like the class map above.
  static std::unordered_map<std::string, bool (*)(Component*)> kinds;
  return kinds;
}

// The class is chosen by the exact type name of the component, not by the name a script searched
// for: GetComponent("Renderer") that finds a MeshRenderer gives the class registered for
// MeshRenderer, or plain "Component" when there is none.
void PushComponentTyped(lua_State* L, Component* c) {
  if (c == nullptr) {
    lua_pushnil(L);
    return;
  }
  const auto it = ComponentClasses().find(c->TypeName());
  PushComponent(L, c, it != ComponentClasses().end() ? it->second.c_str() : "Component");
}

// Searches in two passes. An exact type name wins over a kind, even when a component that merely
// matches the kind comes earlier in the list.
Component* FindComponent(GameObject& obj, std::string_view type) {
  for (const auto& c : obj.components()) {
    if (c->TypeName() == type) { return c.get(); }
  }
  // The map is keyed by std::string, so the view is copied for the lookup. This happens only after
  // the exact search has failed.
  const auto kind = ComponentKinds().find(std::string(type));
  if (kind == ComponentKinds().end()) { return nullptr; }
  for (const auto& c : obj.components()) {
    // Several components may satisfy the kind; the first in the object's own order is taken.
    if (kind->second(c.get())) { return c.get(); }
  }
  return nullptr;
}

void OpenHandles(lua_State* L) {
  DefineClass(
      L, {"GameObject",
          nullptr,
          {{"name", nullptr,
            [](lua_State* s) {
              // Lua makes its own copy of the text, so the script's string does not depend on the
              // object staying alive.
              lua_pushstring(s, SelfObject(s, "GameObject.name").name().c_str());
              return 1;
            },
            [](lua_State* s) {
              // A setter finds the new value at Lua index 3. Starting Args there makes it argument
              // 1 in the reader and in error texts.
              SelfObject(s, "GameObject.name").SetName(Args(s, "GameObject.name", 3).String(1));
              return 0;
            }},
           {"tag", nullptr,
            [](lua_State* s) {
              lua_pushstring(s, SelfObject(s, "GameObject.tag").tag().c_str());
              return 1;
            },
            [](lua_State* s) {
              SelfObject(s, "GameObject.tag").SetTag(Args(s, "GameObject.tag", 3).String(1));
              return 0;
            }},
           {"layer", nullptr,
            [](lua_State* s) {
              lua_pushinteger(s, SelfObject(s, "GameObject.layer").layer());
              return 1;
            },
            [](lua_State* s) {
              // Int takes exact integral numbers, so a layer of 2.5 is an error and is not
              // rounded.
              SelfObject(s, "GameObject.layer").SetLayer(Args(s, "GameObject.layer", 3).Int(1));
              return 0;
            }},
           {"activeSelf", nullptr,
            [](lua_State* s) {
              // Read only: a script changes the state through SetActive, while activeInHierarchy
              // below reports the separate state of the hierarchy.
              lua_pushboolean(s, SelfObject(s, "GameObject.activeSelf").activeSelf());
              return 1;
            }},
           {"activeInHierarchy", nullptr,
            [](lua_State* s) {
              lua_pushboolean(s, SelfObject(s, "GameObject.activeInHierarchy").activeInHierarchy());
              return 1;
            }},
           {"transform", nullptr,
            [](lua_State* s) {
              PushTransform(s, &SelfObject(s, "GameObject.transform").transform());
              return 1;
            }},
           {"SetActive",
            [](lua_State* s) {
              // Takes booleans only, so obj:SetActive(1) is an error although 1 counts as true in
              // Lua.
              SelfObject(s, "GameObject.SetActive").SetActive(Args(s, "GameObject.SetActive", 2).Bool(1));
              return 0;
            }},
           {"CompareTag",
            [](lua_State* s) {
              lua_pushboolean(s, SelfObject(s, "GameObject.CompareTag")
                                     .CompareTag(Args(s, "GameObject.CompareTag", 2).String(1)));
              return 1;
            }},
           {"GetComponent",
            [](lua_State* s) {
              // Self is resolved before the name is read, so a dead object is reported ahead of a
              // bad argument. When nothing matches, FindComponent returns null and the script gets
              // nil.
              GameObject& obj = SelfObject(s, "GameObject.GetComponent");
              PushComponentTyped(s, FindComponent(obj, Args(s, "GameObject.GetComponent", 2).String(1)));
              return 1;
            }}},
          &ObjectAlive});
  SetMeta(L, "GameObject", "__eq", &HandleEq);
  ClassTable(L, "GameObject",
             {{"New",
               [](lua_State* s) {
                 // Without a name, or with nil, the new object is called "GameObject".
                 PushObject(s, GameObject::Create(Args(s, "GameObject.New").OptString(1, "GameObject")));
                 return 1;
               }},
              {"Find",
               [](lua_State* s) {
                 // A name that is not found gives nil, since PushObject pushes nil for null.
                 PushObject(s, GameObject::Find(Args(s, "GameObject.Find").String(1)));
                 return 1;
               }},
              {"FindWithTag",
               [](lua_State* s) {
                 PushObject(s, GameObject::FindWithTag(Args(s, "GameObject.FindWithTag").String(1)));
                 return 1;
               }},
              {"Destroy",
               [](lua_State* s) {
                 // Destroying what is already gone does nothing, as in C++.
                 if (GameObject* obj = ToObject(s, 1)) { GameObject::Destroy(obj); }
                 return 0;
               }},
              {"DontDestroyOnLoad",
               [](lua_State* s) {
                 // Stricter than Destroy: Args::Object demands a live object, so a dead handle or
                 // a value of another type is an error here, whereas Destroy ignores both.
                 GameObject::DontDestroyOnLoad(Args(s, "GameObject.DontDestroyOnLoad").Object(1));
                 return 0;
               }},
              // Whether v is a live scene object, transform or component.
              {"IsAlive", [](lua_State* s) {
                 // A dead handle is still a userdata and therefore true in a Lua condition, so
                 // scripts need this explicit test. Numbers, nil and value types such as Vector3
                 // give false.
                 lua_pushboolean(s, ToObject(s, 1) != nullptr || ToTransform(s, 1) != nullptr ||
                                        ToComponent(s, 1) != nullptr);
                 return 1;
               }}});

  DefineClass(
      L,
      {"Transform",
       nullptr,
       {{"position", nullptr,
         [](lua_State* s) {
           // The position comes back as a copy. Setting t.position.x changes that copy alone; to
           // move the transform a script must assign a whole Vector3 to t.position.
           PushVec3(s, SelfTransform(s, "Transform.position").position());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.position").SetPosition(Args(s, "Transform.position", 3).Vec3(1));
           return 0;
         }},
        {"localPosition", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.localPosition").localPosition());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.localPosition")
               .SetLocalPosition(Args(s, "Transform.localPosition", 3).Vec3(1));
           return 0;
         }},
        {"rotation", nullptr,
         [](lua_State* s) {
           PushQuat(s, SelfTransform(s, "Transform.rotation").rotation());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.rotation").SetRotation(Args(s, "Transform.rotation", 3).Quat(1));
           return 0;
         }},
        {"eulerAngles", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.eulerAngles").eulerAngles());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.eulerAngles")
               .SetEulerAngles(Args(s, "Transform.eulerAngles", 3).Vec3(1));
           return 0;
         }},
        {"localEulerAngles", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.localEulerAngles").localEulerAngles());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.localEulerAngles")
               .SetLocalEulerAngles(Args(s, "Transform.localEulerAngles", 3).Vec3(1));
           return 0;
         }},
        {"localScale", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.localScale").localScale());
           return 1;
         },
         [](lua_State* s) {
           SelfTransform(s, "Transform.localScale").SetLocalScale(Args(s, "Transform.localScale", 3).Vec3(1));
           return 0;
         }},
        {"forward", nullptr,
         [](lua_State* s) {
           // The three direction vectors have no setter; a script turns the transform through
           // rotation, the Euler angles or LookAt.
           PushVec3(s, SelfTransform(s, "Transform.forward").forward());
           return 1;
         }},
        {"right", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.right").right());
           return 1;
         }},
        {"up", nullptr,
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.up").up());
           return 1;
         }},
        {"parent", nullptr,
         [](lua_State* s) {
           // A transform without a parent hands null to PushTransform, just as GetChild does for a
           // bad index.
           PushTransform(s, SelfTransform(s, "Transform.parent").parent());
           return 1;
         }},
        {"childCount", nullptr,
         [](lua_State* s) {
           lua_pushinteger(s, SelfTransform(s, "Transform.childCount").childCount());
           return 1;
         }},
        {"gameObject", nullptr,
         [](lua_State* s) {
           PushObject(s, SelfTransform(s, "Transform.gameObject").gameObject());
           return 1;
         }},
        {"name", nullptr,
         [](lua_State* s) {
           // A Transform has no name of its own here; the name is read from the game object that
           // owns it.
           lua_pushstring(s, SelfTransform(s, "Transform.name").gameObject()->name().c_str());
           return 1;
         }},
        {"GetChild",
         [](lua_State* s) {
           Transform& t = SelfTransform(s, "Transform.GetChild");
           const int i = Args(s, "Transform.GetChild", 2).Int(1);
           // Indices count from 0, unlike Lua's own tables: with three children 0, 1 and 2 are
           // valid. For -1 or 3 null is pushed, and Transform::GetChild is not called with an
           // index out of range.
           PushTransform(s, i >= 0 && i < t.childCount() ? t.GetChild(i) : nullptr);
           return 1;
         }},
        {"Find",
         [](lua_State* s) {
           PushTransform(s, SelfTransform(s, "Transform.Find").Find(Args(s, "Transform.Find", 2).String(1)));
           return 1;
         }},
        {"SetParent",
         [](lua_State* s) {
           Transform& t = SelfTransform(s, "Transform.SetParent");
           const Args a(s, "Transform.SetParent", 2);
           // Null means no parent, so SetParent(nil) and SetParent() both detach the transform.
           Transform* parent = nullptr;
           if (a.Has(1)) {
             parent = ToTransform(s, a.Index(1));
             // Without this check a destroyed parent would look just like nil and quietly detach
             // the transform; it is reported as an error instead.
             if (parent == nullptr) { a.Fail(1, "live Transform or nil"); }
           }
           // The second argument defaults to true when it is absent or nil, so false has to be
           // written out.
           t.SetParent(parent, a.OptBool(2, true));
           return 0;
         }},
        {"LookAt",
         [](lua_State* s) {
           // The target is a point: it takes a Vector3, so a script passes other.position and not
           // the Transform itself.
           SelfTransform(s, "Transform.LookAt").LookAt(Args(s, "Transform.LookAt", 2).Vec3(1));
           return 0;
         }},
        {"TransformPoint",
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.TransformPoint")
                           .TransformPoint(Args(s, "Transform.TransformPoint", 2).Vec3(1)));
           return 1;
         }},
        {"InverseTransformPoint",
         [](lua_State* s) {
           PushVec3(s, SelfTransform(s, "Transform.InverseTransformPoint")
                           .InverseTransformPoint(Args(s, "Transform.InverseTransformPoint", 2).Vec3(1)));
           return 1;
         }}},
       &TransformAlive});
  // Comparing the ids is needed because reading obj.transform twice may give two different
  // userdata, which Lua on its own would treat as unequal.
  SetMeta(L, "Transform", "__eq", &HandleEq);

  // Classes defined with base "Component" find these members when they do not offer the name
  // themselves, so a change here affects them too.
  DefineClass(L,
              {"Component",
               nullptr,
               {{"enabled", nullptr,
                 [](lua_State* s) {
                   lua_pushboolean(s, SelfComponent(s, "Component.enabled").enabled());
                   return 1;
                 },
                 [](lua_State* s) {
                   SelfComponent(s, "Component.enabled").SetEnabled(Args(s, "Component.enabled", 3).Bool(1));
                   return 0;
                 }},
                {"gameObject", nullptr,
                 [](lua_State* s) {
                   PushObject(s, SelfComponent(s, "Component.gameObject").gameObject());
                   return 1;
                 }},
                {"transform", nullptr,
                 [](lua_State* s) {
                   PushTransform(s, &SelfComponent(s, "Component.transform").transform());
                   return 1;
                 }},
                {"typeName", nullptr,
                 [](lua_State* s) {
                   // This is the C++ type name, the same string that selects the Lua class in
                   // PushComponentTyped and that GetComponent matches first.
                   lua_pushstring(s, SelfComponent(s, "Component.typeName").TypeName().c_str());
                   return 1;
                 }}},
               &ComponentAlive});
  SetMeta(L, "Component", "__eq", &ComponentEq);
}

// [SECTION] Time, Screen, Input, Mathf

// A global table whose fields are read (and some written) through functions.
void PropertyTable(lua_State* L, const char* name, const std::vector<Member>& members) {
  // Builds the stack the indices below rely on, from the bottom: the global table, its metatable,
  // the getters, the setters. Fields with a getter or setter are not stored in the global table
  // itself, because Lua consults __index and __newindex only for keys the table lacks.
  PushGlobalTable(L, name);
  lua_newtable(L);  // metatable
  lua_newtable(L);  // getters
  lua_newtable(L);  // setters
  for (const Member& m : members) {
    if (m.method != nullptr) {
      PushFunction(L, m.method);
      // With the function on top, -2 is the setters, -3 the getters, -4 the metatable and -5 the
      // global table. Methods go straight into the global table, so calling one does not pass
      // through __index.
      lua_setfield(L, -5, m.name);
    }
    if (m.get != nullptr) {
      PushFunction(L, m.get);
      lua_setfield(L, -3, m.name);
    }
    if (m.set != nullptr) {
      PushFunction(L, m.set);
      lua_setfield(L, -2, m.name);
    }
  }
  // Copies the getters to the top, where lua_pushcclosure takes them as its upvalue. The closure
  // is pushed without PushFunction: it makes plain Lua calls, and the getters it runs were wrapped
  // above.
  lua_pushvalue(L, -2);
  lua_pushcclosure(
      L,
      [](lua_State* s) -> int {
        lua_pushvalue(s, 2);
        // An unknown field leaves nil on top of the stack, and returning 1 hands that nil to the
        // script, as an ordinary table would.
        if (lua_rawget(s, lua_upvalueindex(1)) == LUA_TNIL) { return 1; }
        // The getter is called without arguments: there is no self, since the table stands for one
        // global thing.
        lua_call(s, 0, 1);
        return 1;
      },
      1);
  // The stack is now global table, metatable, getters, setters, closure, which puts the metatable
  // at -4.
  lua_setfield(L, -4, "__index");
  // The setters are on top again, and the closure takes that table itself as its upvalue. This
  // leaves one entry fewer than before, so the metatable is at -3 for __newindex.
  lua_pushcclosure(
      L,
      [](lua_State* s) -> int {
        lua_pushvalue(s, 2);
        // Both unknown names and fields with only a getter land here, so "Time.deltaTime = 1"
        // fails loudly and does not create a field that would hide the getter from then on.
        if (lua_rawget(s, lua_upvalueindex(1)) == LUA_TNIL) {
          // lua_tostring gives null for a key that is neither a string nor a number, such as a
          // table; "?" then stands in, because the format needs a string.
          return luaL_error(s, "%s is not a writable field",
                            lua_tostring(s, 2) != nullptr ? lua_tostring(s, 2) : "?");
        }
        // The new value is passed as the sole argument, so setters of these tables read it at
        // index 1, not at index 3 as the setters of userdata classes do.
        lua_pushvalue(s, 3);
        lua_call(s, 1, 0);
        return 0;
      },
      1);
  lua_setfield(L, -3, "__newindex");
  lua_pop(L, 1);  // getters
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// The engine is looked up on each access and not kept, so the tables follow whichever engine is
// current. It may be null, and the readers below then give neutral values.
Engine* Current() { return Engine::Current(); }

void OpenEngineTables(lua_State* L) {
  // Without an engine the times read 0 but timeScale reads 1, the factor that leaves time
  // unchanged.
  PropertyTable(
      L, "Time",
      {{"deltaTime", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().deltaTime : 0); }},
       {"unscaledDeltaTime", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().unscaledDeltaTime : 0); }},
       {"time", nullptr, [](lua_State* s) { return PushNum(s, Current() ? Current()->time().time : 0); }},
       {"unscaledTime", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().unscaledTime : 0); }},
       {"realtimeSinceStartup", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().realtimeSinceStartup : 0); }},
       {"fixedDeltaTime", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().fixedDeltaTime : 0); }},
       {"frameCount", nullptr,
        [](lua_State* s) {
          lua_pushinteger(s, Current() ? static_cast<lua_Integer>(Current()->time().frameCount) : 0);
          return 1;
        }},
       {"timeScale", nullptr,
        [](lua_State* s) { return PushNum(s, Current() ? Current()->time().timeScale : 1); },
        [](lua_State* s) {
          // The value is at index 1 here because PropertyTable calls the setter with it alone. It
          // is read before the engine is tested, so a wrong type is an error even when there is no
          // engine.
          const float scale = Args(s, "Time.timeScale").Float(1);
          if (Current() != nullptr) { Current()->SetTimeScale(scale); }
          return 0;
        }}});
  PropertyTable(L, "Screen",
                {{"width", nullptr,
                  [](lua_State* s) {
                    lua_pushinteger(s, Current() ? Current()->screen().width : 0);
                    return 1;
                  }},
                 {"height", nullptr, [](lua_State* s) {
                    lua_pushinteger(s, Current() ? Current()->screen().height : 0);
                    return 1;
                  }}});
  PropertyTable(L, "Input",
                {{"mousePosition", nullptr,
                  [](lua_State* s) {
                    const glm::vec2 p = Current() ? Current()->input().mousePosition() : glm::vec2(0.0F);
                    // The 2D position is widened to a Vector3 with z = 0, so a script can use it
                    // directly in Vector3 arithmetic.
                    PushVec3(s, {p.x, p.y, 0.0F});
                    return 1;
                  }},
                 {"touchCount", nullptr,
                  [](lua_State* s) {
                    lua_pushinteger(s, Current() ? Current()->input().touchCount() : 0);
                    return 1;
                  }},
                 {"GetMouseButton",
                  [](lua_State* s) {
                    // Args starts at 1, so these functions are called with a dot, as
                    // Input.GetMouseButton(0); with a colon the Input table would be taken for the
                    // button.
                    const int b = Args(s, "Input.GetMouseButton").Int(1);
                    // The null test comes first and stops the expression, so without an engine the
                    // button reads as not pressed.
                    lua_pushboolean(s, Current() != nullptr && Current()->input().GetMouseButton(b));
                    return 1;
                  }},
                 {"GetMouseButtonDown",
                  [](lua_State* s) {
                    const int b = Args(s, "Input.GetMouseButtonDown").Int(1);
                    lua_pushboolean(s, Current() != nullptr && Current()->input().GetMouseButtonDown(b));
                    return 1;
                  }},
                 {"GetMouseButtonUp", [](lua_State* s) {
                    const int b = Args(s, "Input.GetMouseButtonUp").Int(1);
                    lua_pushboolean(s, Current() != nullptr && Current()->input().GetMouseButtonUp(b));
                    return 1;
                  }}});
  PushGlobalTable(L, "Mathf");
  SetFunctions(L, {{"Clamp",
                    [](lua_State* s) {
                      const Args a(s, "Mathf.Clamp");
                      // std::clamp requires that the lower bound not exceed the upper one, so the
                      // upper is raised to the lower when they are swapped: Clamp(5, 10, 0)
                      // becomes a clamp between 10 and 10 and gives 10.
                      return PushNum(
                          s, std::clamp(a.Double(1), a.Double(2), std::max(a.Double(2), a.Double(3))));
                    }},
                   {"Lerp", [](lua_State* s) {
                      const Args a(s, "Mathf.Lerp");
                      // Limits t to 0..1, so the result stays between the two ends: Lerp(10, 20,
                      // 0.25) gives 12.5 and Lerp(10, 20, 3) gives 20.
                      const double t = std::clamp(a.Double(3), 0.0, 1.0);
                      return PushNum(s, a.Double(1) + (a.Double(2) - a.Double(1)) * t);
                    }}});
  // This is 180 / pi, and the constant below is pi / 180, so 90 * Mathf.Deg2Rad is about 1.5708.
  // Both are plain fields of the table, with no getter behind them.
  lua_pushnumber(L, 57.29577951308232);
  lua_setfield(L, -2, "Rad2Deg");
  lua_pushnumber(L, 0.017453292519943295);
  lua_setfield(L, -2, "Deg2Rad");
  lua_pop(L, 1);
  PushGlobalTable(L, "LayerMask");
  SetFunctions(L, {{"NameToLayer",
                    [](lua_State* s) {
                      lua_pushinteger(s, Layers::NameToLayer(Args(s, "LayerMask.NameToLayer").String(1)));
                      return 1;
                    }},
                   {"GetMask", [](lua_State* s) {
                      // Takes any number of names, one for each argument on the stack; with none
                      // the loop does not run and the mask is 0.
                      const int n = lua_gettop(s);
                      int mask = 0;
                      const Args a(s, "LayerMask.GetMask");
                      for (int i = 1; i <= n; ++i) {
                        const int layer = Layers::NameToLayer(a.String(i));
                        // Layer n becomes bit n: layers 3 and 5 give 8 + 32 = 40. A result outside
                        // 0..31 is skipped, because shifting an int by such an amount is
                        // undefined; that name then adds nothing to the mask.
                        if (layer >= 0 && layer < 32) { mask |= 1 << layer; }
                      }
                      lua_pushinteger(s, mask);
                      return 1;
                    }}});
  lua_pop(L, 1);
}

}  // namespace

// Registering the same type name again replaces the earlier class. The class name is stored
// without a check that the class is defined, so that has to be done before such a component is
// pushed.
void RegisterComponentClass(const std::string& type_name, const std::string& cls) {
  ComponentClasses()[type_name] = cls;
}

// The test is called by FindComponent without a null check, so it must be a real function. It
// affects which component is found, not the Lua class it is pushed as.
void RegisterComponentKind(const std::string& kind, bool (*is)(Component*)) { ComponentKinds()[kind] = is; }

void PushComponentOf(lua_State* L, Component* c) { PushComponentTyped(L, c); }

void OpenCoreKinds(lua_State* L) {
  // This class has no members: a script can hold such a value and pass it back, but finds nothing
  // to read on it.
  DefineClass(L, {"CppValue", nullptr, {}});
  // Has to follow DefineClass, since it sets __gc on the metatable created there. Without it the
  // std::any inside a collected userdata would not be destroyed, and whatever it owns would leak.
  SetDestructor<std::any>(L, "CppValue");
  OpenValueTypes(L);
  OpenHandles(L);
  OpenEngineTables(L);
  OpenBehaviourKind(L);
  OpenTaskKind(L);
}

}  // namespace eng::lua
