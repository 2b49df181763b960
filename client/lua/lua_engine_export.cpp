// Lua exports of the engine kinds above the core: physics ray casts with layer masks and their
// hits, cameras and screen conversions, audio sources, animators, renderers and materials, and
// the render settings (fog). Components are handles (a destroyed one reads nil).
#include <memory>
#include <string>

#include "client/lua/lua_manager.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/lua/lua_bind.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"

namespace game {

namespace {

using eng::lua::Args;
using eng::lua::Member;

// Fills a Lua state with the engine classes and tables that scripts use. Each property or method
// is a captureless lambda that takes its receiver from stack slot 1 through a Self helper, reads
// arguments through Args, and returns the number of values it pushed. Components are looked up
// again on every access, while ray hits and materials travel as userdata holding C++ values.
// Camera.main and the RenderSettings fields are computed by metatable functions on global tables,
// so they follow the engine's current state. OpenEngineExports runs the four groups in turn.
glm::vec4 ToVec(const eng::Color& c) { return {c.r, c.g, c.b, c.a}; }

// Resolves the receiver in slot 1 as a T for a member call. The reference is good only for the
// current call: the component is looked up anew each time, so a script may keep its handle after
// the component dies and gets an error at the next use. The fn text goes into that error, so give
// it as "Class.member".
template <class T>
T& Self(lua_State* L, const char* fn) {
  // dynamic_cast passes a null through, so a destroyed component and one of another kind both end
  // in the error below.
  auto* c = dynamic_cast<T*>(eng::lua::ToComponent(L, 1));
  if (c == nullptr) {
    // luaL_error leaves by unwinding to the protected call and never returns, which is why the
    // dereference after it needs no else.
    luaL_error(L, "%s: the component is destroyed or of another kind (%s)", fn,
               eng::lua::DescribeValue(L, 1).c_str());
  }
  return *c;
}

// [SECTION] Physics

constexpr const char* kHit = "RaycastHit";

// The value behind a RaycastHit userdata. It copies the geometry but refers to the object by
// handle, so a script can keep a hit for many frames and still read point, normal and distance
// after the object itself is gone.
struct LuaHit {
  eng::Handle<eng::GameObject> object;
  glm::vec3 point{0.0F};
  glm::vec3 normal{0.0F};
  float distance = 0.0F;
};

// Gives the hit in slot 1 for the property getters. The kHit type name is checked by To, so a call
// on any other value ends in a Lua error instead of reading foreign memory as a LuaHit.
LuaHit& SelfHit(lua_State* L) {
  auto* hit = eng::lua::To<LuaHit>(L, 1, kHit);
  if (hit == nullptr) {
    luaL_error(L, "RaycastHit member read on %s", eng::lua::DescribeValue(L, 1).c_str());
  }
  return *hit;
}

// Raycast(origin, direction[, maxDistance[, layerMask]]) or Raycast(ray[, maxDistance[, layerMask]]).
struct RayArgs {
  // The direction is handed on just as the script gave it; nothing here normalizes it.
  glm::vec3 origin;
  glm::vec3 direction;
  float max_distance;
  uint32_t mask;
};

// Reads either call form into one RayArgs, so Raycast and RaycastAll take the same arguments. The
// type of slot 1 picks the form: a Ray fills origin and direction by itself, otherwise slots 1 and
// 2 must be vectors. After that, next is the slot of the optional distance and next + 1 that of
// the mask: 2 and 3 for a Ray, 3 and 4 for two vectors.
RayArgs ReadRay(lua_State* L, const char* fn) {
  const Args a(L, fn);
  RayArgs r{};
  int next = 0;
  if (const eng::lua::Ray* ray = eng::lua::ToRay(L, 1)) {
    r.origin = ray->origin;
    r.direction = ray->direction;
    next = 2;
  } else {
    r.origin = a.Vec3(1);
    r.direction = a.Vec3(2);
    next = 3;
  }
  // The optional arguments are positional, so the mask is looked for one slot after the distance,
  // whether or not a distance was found.
  r.max_distance = a.Has(next) ? a.Float(next) : eng::Physics::Infinity;
  // Read as 64 bits and then cut to 32, because a mask with bit 31 set is 2147483648 and does not
  // fit a signed 32-bit integer. A script's -1 becomes 4294967295, with every layer bit set.
  r.mask = a.Has(next + 1) ? static_cast<uint32_t>(a.Int64(next + 1)) : eng::Physics::AllLayers;
  return r;
}

// Turns the engine's hit into a new userdata on top of the stack, with the object reference
// replaced by a handle. Both ray functions use it, so a single hit and an entry of the RaycastAll
// list behave alike.
void PushHit(lua_State* L, const eng::RaycastHit& hit) {
  eng::lua::NewUserdata(
      L, kHit, LuaHit{eng::Handle<eng::GameObject>(hit.gameObject), hit.point, hit.normal, hit.distance});
}

// Defines the RaycastHit class before the Physics functions that create its userdata. The hit's
// properties have getters only, and the class has no base, since a hit is a plain value and not a
// component.
void OpenPhysics(lua_State* L) {
  eng::lua::DefineClass(L, {kHit,
                            nullptr,
                            {{"point", nullptr,
                              [](lua_State* s) {
                                eng::lua::PushVec3(s, SelfHit(s).point);
                                return 1;
                              }},
                             {"normal", nullptr,
                              [](lua_State* s) {
                                eng::lua::PushVec3(s, SelfHit(s).normal);
                                return 1;
                              }},
                             {"distance", nullptr,
                              [](lua_State* s) {
                                lua_pushnumber(s, SelfHit(s).distance);
                                return 1;
                              }},
                             // nil once the object hit is gone
                             {"gameObject", nullptr,
                              [](lua_State* s) {
                                eng::lua::PushObject(s, SelfHit(s).object.Get());
                                return 1;
                              }},
                             {"transform", nullptr, [](lua_State* s) {
                                // The handle is resolved once and tested before transform() is
                                // called on it; a vanished object must reach PushTransform as
                                // null, not as an address worked out from a null object.
                                eng::GameObject* obj = SelfHit(s).object.Get();
                                eng::lua::PushTransform(s, obj != nullptr ? &obj->transform() : nullptr);
                                return 1;
                              }}}});
  eng::lua::PushGlobalTable(L, "Physics");
  eng::lua::SetFunctions(
      L, {{"Raycast",
           [](lua_State* s) {
             const RayArgs r = ReadRay(s, "Physics.Raycast");
             const auto hit = eng::Physics::Raycast(r.origin, r.direction, r.max_distance, r.mask);
             if (!hit) {
               // A miss is one nil, so a script can write "if hit then"; no empty RaycastHit is
               // ever returned.
               lua_pushnil(s);
             } else {
               PushHit(s, *hit);
             }
             return 1;
           }},
          {"RaycastAll", [](lua_State* s) {
             const RayArgs r = ReadRay(s, "Physics.RaycastAll");
             const auto hits = eng::Physics::RaycastAll(r.origin, r.direction, r.max_distance, r.mask);
             // Presized to the number of hits. With no hits the script gets an empty table and not
             // nil, so a loop over the result needs no test first.
             lua_createtable(s, static_cast<int>(hits.size()), 0);
             for (std::size_t i = 0; i < hits.size(); ++i) {
               PushHit(s, hits[i]);
               // Lua lists start at 1, so hits[0] goes to index 1. PushHit left the userdata on
               // top with the table below it at -2, and lua_rawseti pops the userdata, leaving the
               // table on top for the next round.
               lua_rawseti(s, -2, static_cast<lua_Integer>(i + 1));
             }
             return 1;
           }}});
  // Takes the Physics table off again, so the stack is as it was on entry.
  lua_pop(L, 1);
}

// [SECTION] Cameras

void OpenCamera(lua_State* L) {
  // In a property entry the first function is the getter and the optional second one the setter; a
  // method entry has a single function and no nullptr after its name. The last lambda tells
  // whether the value at a stack index is a live Camera.
  eng::lua::DefineClass(
      L, {"Camera",
          "Component",
          {{"fieldOfView", nullptr,
            [](lua_State* s) {
              lua_pushnumber(s, Self<eng::Camera>(s, "Camera.fieldOfView").fieldOfView());
              return 1;
            },
            [](lua_State* s) {
              // A setter is called with the component in slot 1, the key in slot 2 and the new
              // value in slot 3. Args gets 3 as its first slot, so Float(1) reads slot 3. Self is
              // evaluated before the argument, so a dead camera is reported ahead of a bad value.
              // The other property setters follow the same pattern.
              Self<eng::Camera>(s, "Camera.fieldOfView")
                  .SetFieldOfView(Args(s, "Camera.fieldOfView", 3).Float(1));
              return 0;
            }},
           {"orthographic", nullptr,
            [](lua_State* s) {
              lua_pushboolean(s, Self<eng::Camera>(s, "Camera.orthographic").orthographic());
              return 1;
            },
            [](lua_State* s) {
              Self<eng::Camera>(s, "Camera.orthographic")
                  .SetOrthographic(Args(s, "Camera.orthographic", 3).Bool(1));
              return 0;
            }},
           {"orthographicSize", nullptr,
            [](lua_State* s) {
              lua_pushnumber(s, Self<eng::Camera>(s, "Camera.orthographicSize").orthographicSize());
              return 1;
            },
            [](lua_State* s) {
              Self<eng::Camera>(s, "Camera.orthographicSize")
                  .SetOrthographicSize(Args(s, "Camera.orthographicSize", 3).Float(1));
              return 0;
            }},
           {"cullingMask", nullptr,
            [](lua_State* s) {
              lua_pushinteger(s, Self<eng::Camera>(s, "Camera.cullingMask").cullingMask());
              return 1;
            },
            [](lua_State* s) {
              // Goes through 64 bits for the same reason as the ray mask: a mask using layer 31 is
              // above the signed 32-bit range.
              Self<eng::Camera>(s, "Camera.cullingMask")
                  .SetCullingMask(static_cast<uint32_t>(Args(s, "Camera.cullingMask", 3).Int64(1)));
              return 0;
            }},
           {"backgroundColor", nullptr,
            [](lua_State* s) {
              eng::lua::PushColor(s, ToVec(Self<eng::Camera>(s, "Camera.backgroundColor").backgroundColor()));
              return 1;
            },
            [](lua_State* s) {
              // Colours cross between Lua and the engine as a glm::vec4 in r, g, b, a order:
              // FromVec4 on the way in, ToVec on the way out.
              Self<eng::Camera>(s, "Camera.backgroundColor")
                  .SetBackgroundColor(eng::Color::FromVec4(Args(s, "Camera.backgroundColor", 3).Color(1)));
              return 0;
            }},
           {"WorldToScreenPoint",
            [](lua_State* s) {
              // A method called with a colon has the camera in slot 1 and its first argument in
              // slot 2, hence the base of 2 here against 3 in the setters.
              eng::lua::PushVec3(s, Self<eng::Camera>(s, "Camera.WorldToScreenPoint")
                                        .WorldToScreenPoint(Args(s, "Camera.WorldToScreenPoint", 2).Vec3(1)));
              return 1;
            }},
           {"ScreenToWorldPoint",
            [](lua_State* s) {
              eng::lua::PushVec3(s, Self<eng::Camera>(s, "Camera.ScreenToWorldPoint")
                                        .ScreenToWorldPoint(Args(s, "Camera.ScreenToWorldPoint", 2).Vec3(1)));
              return 1;
            }},
           {"ScreenPointToRay",
            [](lua_State* s) {
              const eng::Ray r = Self<eng::Camera>(s, "Camera.ScreenPointToRay")
                                     .ScreenPointToRay(Args(s, "Camera.ScreenPointToRay", 2).Vec3(1));
              // Rebuilds the engine's ray as the Lua layer's own Ray type, the one ReadRay
              // accepts, so the result can go straight into Physics.Raycast.
              eng::lua::PushRay(s, {r.origin, r.direction});
              return 1;
            }}},
          [](lua_State* s, int idx) {
            return dynamic_cast<eng::Camera*>(eng::lua::ToComponent(s, idx)) != nullptr;
          }});
  eng::lua::RegisterComponentClass("Camera", "Camera");
  // Camera.main: read through the class table's metatable, so it follows the current camera.
  eng::lua::PushGlobalTable(L, "Camera");
  // FindByName is called with a dot, without a receiver, so Args keeps its default base and the
  // name is argument 1. It is stored in the table itself, so looking it up does not go through the
  // __index function below.
  eng::lua::SetFunctions(L, {{"FindByName", [](lua_State* s) {
                                eng::lua::PushComponent(
                                    s, eng::Camera::FindByName(Args(s, "Camera.FindByName").String(1)),
                                    "Camera");
                                return 1;
                              }}});
  // This metatable belongs to the global Camera table, not to camera instances. Lua consults
  // __index only for keys missing from the table, so "main" must never be stored there as a plain
  // value, or scripts would keep seeing that one camera.
  lua_newtable(L);
  eng::lua::PushFunction(L, [](lua_State* s) {
    // Slot 1 is the Camera table and slot 2 the key. The type is tested first because lua_tostring
    // gives null for most other types, which a string_view cannot be built from, and changes a
    // number in place.
    if (lua_type(s, 2) == LUA_TSTRING && std::string_view(lua_tostring(s, 2)) == "main") {
      eng::lua::PushComponent(s, eng::Camera::main(), "Camera");
      return 1;
    }
    // With no result returned, Lua yields nil for an unknown key.
    return 0;
  });
  lua_setfield(L, -2, "__index");
  // Pops the metatable and leaves the Camera table on top for the final pop.
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// [SECTION] Audio sources and animators

void OpenAudioSource(lua_State* L) {
  using eng::AudioSource;
  // The playback methods return nothing to the script; isPlaying has no setter, so playback is
  // changed through Play, Stop, Pause and UnPause.
  eng::lua::DefineClass(
      L, {"AudioSource",
          "Component",
          {{"volume", nullptr,
            [](lua_State* s) {
              lua_pushnumber(s, Self<AudioSource>(s, "AudioSource.volume").volume());
              return 1;
            },
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.volume").SetVolume(Args(s, "AudioSource.volume", 3).Float(1));
              return 0;
            }},
           {"loop", nullptr,
            [](lua_State* s) {
              lua_pushboolean(s, Self<AudioSource>(s, "AudioSource.loop").loop());
              return 1;
            },
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.loop").SetLoop(Args(s, "AudioSource.loop", 3).Bool(1));
              return 0;
            }},
           {"mute", nullptr,
            [](lua_State* s) {
              lua_pushboolean(s, Self<AudioSource>(s, "AudioSource.mute").mute());
              return 1;
            },
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.mute").SetMute(Args(s, "AudioSource.mute", 3).Bool(1));
              return 0;
            }},
           {"isPlaying", nullptr,
            [](lua_State* s) {
              lua_pushboolean(s, Self<AudioSource>(s, "AudioSource.isPlaying").isPlaying());
              return 1;
            }},
           {"Play",
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.Play").Play();
              return 0;
            }},
           {"Stop",
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.Stop").Stop();
              return 0;
            }},
           {"Pause",
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.Pause").Pause();
              return 0;
            }},
           {"UnPause",
            [](lua_State* s) {
              Self<AudioSource>(s, "AudioSource.UnPause").UnPause();
              return 0;
            }}},
          [](lua_State* s, int idx) {
            return dynamic_cast<AudioSource*>(eng::lua::ToComponent(s, idx)) != nullptr;
          }});
  eng::lua::RegisterComponentClass("AudioSource", "AudioSource");

  using eng::Animator;
  // Defined in the same function as AudioSource but independent of it; the two share only the Self
  // and Args pattern.
  eng::lua::DefineClass(
      L,
      {"Animator",
       "Component",
       {{"speed", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, Self<Animator>(s, "Animator.speed").speed());
           return 1;
         },
         [](lua_State* s) {
           Self<Animator>(s, "Animator.speed").SetSpeed(Args(s, "Animator.speed", 3).Float(1));
           return 0;
         }},
        {"currentStateName", nullptr,
         [](lua_State* s) {
           // lua_pushstring makes Lua's own copy, so the C++ string need not outlive this
           // statement.
           lua_pushstring(s, Self<Animator>(s, "Animator.currentStateName").currentStateName().c_str());
           return 1;
         }},
        {"SetTrigger",
         [](lua_State* s) {
           Self<Animator>(s, "Animator.SetTrigger").SetTrigger(Args(s, "Animator.SetTrigger", 2).String(1));
           return 0;
         }},
        {"ResetTrigger",
         [](lua_State* s) {
           Self<Animator>(s, "Animator.ResetTrigger")
               .ResetTrigger(Args(s, "Animator.ResetTrigger", 2).String(1));
           return 0;
         }},
        {"IsPlaying",
         [](lua_State* s) {
           Animator& a = Self<Animator>(s, "Animator.IsPlaying");
           const Args args(s, "Animator.IsPlaying", 2);
           // The name is optional and chooses the overload: animator:IsPlaying("run") asks about
           // that name, animator:IsPlaying() calls the version without one.
           lua_pushboolean(s, args.Has(1) ? a.IsPlaying(args.String(1)) : a.IsPlaying());
           return 1;
         }}},
       [](lua_State* s, int idx) {
         return dynamic_cast<Animator*>(eng::lua::ToComponent(s, idx)) != nullptr;
       }});
  eng::lua::RegisterComponentClass("Animator", "Animator");
}

// [SECTION] Renderers, materials, render settings

constexpr const char* kMaterial = "Material";
using MaterialPtr = std::shared_ptr<eng::Material>;

// The counterpart of Self for materials, which are not components: the userdata holds a
// shared_ptr, so there are two levels to check and two to dereference.
eng::Material& SelfMaterial(lua_State* L, const char* fn) {
  auto* m = eng::lua::To<MaterialPtr>(L, 1, kMaterial);
  // The first test catches a value that is not a Material userdata, the second a userdata whose
  // pointer is empty.
  if (m == nullptr || !*m) {
    luaL_error(L, "%s: not a Material (%s)", fn, eng::lua::DescribeValue(L, 1).c_str());
  }
  return **m;
}

// Hands a share of the material to Lua, so the material lives at least as long as the userdata,
// even if its renderer is destroyed meanwhile. An empty pointer becomes nil, which lets scripts
// test for a missing material and keeps empty pointers out of new userdata.
void PushMaterial(lua_State* L, MaterialPtr m) {
  if (!m) {
    lua_pushnil(L);
    return;
  }
  eng::lua::NewUserdata(L, kMaterial, std::move(m));
}

// Material is defined ahead of Renderer, whose material and sharedMaterial getters create Material
// userdata.
void OpenRendering(lua_State* L) {
  eng::lua::DefineClass(
      L,
      {kMaterial,
       nullptr,
       {{"name", nullptr,
         [](lua_State* s) {
           lua_pushstring(s, SelfMaterial(s, "Material.name").name().c_str());
           return 1;
         }},
        {"color", nullptr,
         [](lua_State* s) {
           eng::lua::PushColor(s, ToVec(SelfMaterial(s, "Material.color").color()));
           return 1;
         },
         [](lua_State* s) {
           SelfMaterial(s, "Material.color")
               .SetColor(eng::Color::FromVec4(Args(s, "Material.color", 3).Color(1)));
           return 0;
         }},
        {"renderQueue", nullptr,
         [](lua_State* s) {
           lua_pushinteger(s, SelfMaterial(s, "Material.renderQueue").renderQueue());
           return 1;
         },
         [](lua_State* s) {
           SelfMaterial(s, "Material.renderQueue").SetRenderQueue(Args(s, "Material.renderQueue", 3).Int(1));
           return 0;
         }},
        {"GetFloat",
         [](lua_State* s) {
           lua_pushnumber(
               s, SelfMaterial(s, "Material.GetFloat").GetFloat(Args(s, "Material.GetFloat", 2).String(1)));
           return 1;
         }},
        {"SetFloat",
         [](lua_State* s) {
           // One Args serves both parameters: with base 2, String(1) is the property name in slot
           // 2 and Float(2) the value in slot 3.
           const Args a(s, "Material.SetFloat", 2);
           SelfMaterial(s, "Material.SetFloat").SetFloat(a.String(1), a.Float(2));
           return 0;
         }},
        {"GetColor",
         [](lua_State* s) {
           eng::lua::PushColor(
               s,
               ToVec(
                   SelfMaterial(s, "Material.GetColor").GetColor(Args(s, "Material.GetColor", 2).String(1))));
           return 1;
         }},
        {"SetColor", [](lua_State* s) {
           const Args a(s, "Material.SetColor", 2);
           SelfMaterial(s, "Material.SetColor").SetColor(a.String(1), eng::Color::FromVec4(a.Color(2)));
           return 0;
         }}}});
  // Lua frees a userdata block without running C++ destructors. Without this, the shared_ptr
  // inside would never drop its count, and each material a script has touched would stay in
  // memory.
  eng::lua::SetDestructor<MaterialPtr>(L, kMaterial);

  using eng::Renderer;
  eng::lua::DefineClass(L, {"Renderer",
                            "Component",
                            {// The renderer's own copy of its first material (made on first use).
                             {"material", nullptr,
                              [](lua_State* s) {
                                PushMaterial(s, Self<Renderer>(s, "Renderer.material").material());
                                return 1;
                              }},
                             {"sharedMaterial", nullptr,
                              [](lua_State* s) {
                                PushMaterial(s,
                                             Self<Renderer>(s, "Renderer.sharedMaterial").sharedMaterial());
                                return 1;
                              }},
                             {"sortingOrder", nullptr,
                              [](lua_State* s) {
                                lua_pushinteger(s, Self<Renderer>(s, "Renderer.sortingOrder").sortingOrder());
                                return 1;
                              },
                              [](lua_State* s) {
                                Self<Renderer>(s, "Renderer.sortingOrder")
                                    .SetSortingOrder(Args(s, "Renderer.sortingOrder", 3).Int(1));
                                return 0;
                              }}},
                            [](lua_State* s, int idx) {
                              return dynamic_cast<Renderer*>(eng::lua::ToComponent(s, idx)) != nullptr;
                            }});
  // These three component types have no Lua class of their own: each is exposed through the one
  // Renderer class and has just its members. A further renderer type needs its name added here.
  for (const char* type : {"MeshRenderer", "SkinnedMeshRenderer", "TrailRenderer"}) {
    eng::lua::RegisterComponentClass(type, "Renderer");
  }
  // "Renderer" itself is registered as a kind with a test, not as a component type, so the
  // dynamic_cast accepts every class derived from it.
  eng::lua::RegisterComponentKind("Renderer",
                                  [](eng::Component* c) { return dynamic_cast<Renderer*>(c) != nullptr; });

  // RenderSettings.fog, fogColor, fogDensity, fogStartDistance, fogEndDistance, fogMode (1 to 3).
  eng::lua::PushGlobalTable(L, "RenderSettings");
  // The RenderSettings table stays without fog fields of its own. Both metamethods run only for
  // keys missing from the table, so a raw "fog" stored in it would cut scripts off from the
  // engine's value.
  lua_newtable(L);
  eng::lua::PushFunction(L, [](lua_State* s) {
    // Fetched on every access and not captured at start-up, so a script reads whichever settings
    // are current at that moment.
    const eng::RenderSettings& rs = eng::RenderSettings::Current();
    const std::string key = lua_type(s, 2) == LUA_TSTRING ? lua_tostring(s, 2) : "";
    if (key == "fog") {
      lua_pushboolean(s, rs.fog);
    } else if (key == "fogColor") {
      eng::lua::PushColor(s, ToVec(rs.fogColor));
    } else if (key == "fogDensity") {
      lua_pushnumber(s, rs.fogDensity);
    } else if (key == "fogStartDistance") {
      lua_pushnumber(s, rs.fogStartDistance);
    } else if (key == "fogEndDistance") {
      lua_pushnumber(s, rs.fogEndDistance);
    } else if (key == "fogMode") {
      lua_pushinteger(s, static_cast<int>(rs.fogMode));
    } else {
      // Reading an unknown name gives nil quietly, unlike writing one, which raises an error.
      lua_pushnil(s);
    }
    return 1;
  });
  lua_setfield(L, -2, "__index");
  eng::lua::PushFunction(L, [](lua_State* s) {
    eng::RenderSettings& rs = eng::RenderSettings::Current();
    const std::string key = lua_type(s, 2) == LUA_TSTRING ? lua_tostring(s, 2) : "";
    // __newindex is called with the table, the key and the value, so base 3 makes the value
    // argument 1 for each branch below.
    const Args a(s, "RenderSettings", 3);
    if (key == "fog") {
      rs.fog = a.Bool(1);
    } else if (key == "fogColor") {
      rs.fogColor = eng::Color::FromVec4(a.Color(1));
    } else if (key == "fogDensity") {
      rs.fogDensity = a.Float(1);
    } else if (key == "fogStartDistance") {
      rs.fogStartDistance = a.Float(1);
    } else if (key == "fogEndDistance") {
      rs.fogEndDistance = a.Float(1);
    } else if (key == "fogMode") {
      const int mode = a.Int(1);
      // Tested before the cast, since static_cast would turn any integer into a FogMode without
      // complaint; 0 and 4 are both refused, with the accepted values named in the message.
      if (mode < 1 || mode > 3) { a.Fail(1, "fog mode 1, 2 or 3"); }
      rs.fogMode = static_cast<eng::FogMode>(mode);
    } else {
      // A misspelt field, say fogColour, fails at the assignment. Storing it in the table would
      // hide the mistake, because reading it back would then appear to work.
      return luaL_error(s, "RenderSettings has no writable field '%s'", key.c_str());
    }
    return 0;
  });
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

}  // namespace

// LuaManager::OnCreate calls this after OpenCoreKinds and before LuaCustomExport::Apply, which
// looks up globals and removes black-listed members and so needs these classes in place. A new
// group of engine exports is added here.
void OpenEngineExports(lua_State* L) {
  OpenPhysics(L);
  OpenCamera(L);
  OpenAudioSource(L);
  OpenRendering(L);
}

}  // namespace game
