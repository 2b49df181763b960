// Lua exports of the client: the settings tables (AppSettings, rows as tables), GlobalHelper
// (hints, alerts, popups, tasks), the views by name, the audio front and the audio manager's
// per-type mute and volume, the player record, the menus' pause, the UI toolkit's objects, and
// LuaBehaivourExtensions.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app_settings/app_settings.h"
#include "client/audio/audio_helper.h"
#include "client/audio/audio_manager.h"
#include "client/core/const.h"
#include "client/lua/lua_behaivour_extensions.h"
#include "client/lua/lua_manager.h"
#include "client/lua/lua_menus.h"
#include "client/lua/menu_pause.h"
#include "client/player/proxy_player.h"
#include "client/ui/global_helper.h"
#include "client/ui/hold_tip_manager.h"
#include "client/ui/tips_manager.h"
#include "client/ui/view_manager.h"
#include "engine/audio/audio_listener.h"
#include "engine/lua/lua_bind.h"
#include "engine/lua/lua_task.h"
#include "engine/ui/controller.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_list.h"
#include "engine/ui/ui_object.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_text_field.h"

namespace game {

namespace {

using eng::lua::Args;
using eng::lua::LuaRef;
using eng::lua::Member;

// Calls a Lua function held by C++ (UI events, alert buttons) under protection.
template <class PushArgs>
void CallLater(const LuaRef& fn, const std::string& context, int nargs, PushArgs push_args) {
  // A reference without a state holds no function, so the call is dropped.
  lua_State* L = fn.state();
  if (L == nullptr) { return; }
  // The caller is C++ event code with no Lua frame to catch an error, so the call goes through the
  // host's Protected, and context tells which handler failed. push_args must push exactly nargs
  // values, because lua_call takes that many plus the function below them; results are discarded.
  eng::lua::LuaHost::From(L)->Protected(
      [&](lua_State* s) {
        fn.Push(s);
        push_args(s);
        lua_call(s, nargs, 0);
      },
      context);
}

// [SECTION] Settings tables

// A row as a table keyed by column name (arrays as sequences); columns marked "-" are left out.
template <class R>
void PushRow(lua_State* L, const R* row) {
  // A null row becomes nil, so a script can test the result of Get for an id without a row.
  if (row == nullptr) {
    lua_pushnil(L);
    return;
  }
  // Columns and row cells share the index c, so the column list must stay in the order of the
  // source row.
  const eng::TableRow& source = row->SourceRow();
  const auto& columns = R::Columns();
  // Sized for all columns up front to spare rehashing; skipped columns merely leave room unused.
  lua_createtable(L, 0, static_cast<int>(columns.size()));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const eng::TableColumn& col = columns[c];
    // A case that breaks out of the switch must leave exactly one value on top of the row table,
    // because lua_setfield below pops one value and stores it in the table at -2.
    switch (col.type) {
      case eng::TableColumnType::Int:
        lua_pushinteger(L, source.GetInt(c));
        break;
      case eng::TableColumnType::Float:
        lua_pushnumber(L, source.GetFloat(c));
        break;
      case eng::TableColumnType::String:
        lua_pushstring(L, source.GetString(c).c_str());
        break;
      case eng::TableColumnType::IntArray: {
        const auto v = source.GetIntArray(c);
        // The new array table is on top; pushing an element moves it to -2, and lua_rawseti pops
        // that element into it. C++ index 0 becomes Lua index 1, so {5, 7} is read as t[1] = 5 and
        // t[2] = 7.
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
          lua_pushinteger(L, v[i]);
          lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        break;
      }
      case eng::TableColumnType::FloatArray: {
        const auto v = source.GetFloatArray(c);
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
          lua_pushnumber(L, v[i]);
          lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        break;
      }
      case eng::TableColumnType::StringArray: {
        const auto v = source.GetStringArray(c);
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
          lua_pushstring(L, v[i].c_str());
          lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        break;
      }
      case eng::TableColumnType::Skip:
        // This continues the for loop rather than leaving the switch: nothing was pushed, and
        // lua_setfield would otherwise take the row table itself as the value.
        continue;
    }
    lua_setfield(L, -2, col.name.c_str());
  }
}

// Opens AppSettings.<name> with Get, GetAll and GetIds for one table class. The lambdas capture
// nothing and reach the table through T, so each instantiation has its own three functions. Rows
// are read when a script calls, not at registration, so the tables need not be loaded while the
// exports are opened.
template <class T>
void OpenTable(lua_State* L, const char* name) {
  eng::lua::PushGlobalTable(L, std::string("AppSettings.") + name);
  eng::lua::SetFunctions(L, {{"Get",
                              [](lua_State* s) {
                                PushRow(s, T::Get(Args(s, "Get").Int(1)));
                                return 1;
                              }},
                             {"GetAll",
                              [](lua_State* s) {
                                // Builds fresh Lua tables on every call. A script that changes a
                                // row changes its own copy, not the settings, and one that needs
                                // the rows often does better to keep the result.
                                const auto rows = T::GetAll();
                                lua_createtable(s, static_cast<int>(rows.size()), 0);
                                for (std::size_t i = 0; i < rows.size(); ++i) {
                                  PushRow(s, rows[i]);
                                  lua_rawseti(s, -2, static_cast<lua_Integer>(i + 1));
                                }
                                return 1;
                              }},
                             {"GetIds", [](lua_State* s) {
                                // The cheap way to walk a table: only the ids are copied, as a
                                // sequence from 1, and single rows can then be fetched with Get.
                                const std::vector<int> ids = T::GetIds();
                                lua_createtable(s, static_cast<int>(ids.size()), 0);
                                for (std::size_t i = 0; i < ids.size(); ++i) {
                                  lua_pushinteger(s, ids[i]);
                                  lua_rawseti(s, -2, static_cast<lua_Integer>(i + 1));
                                }
                                return 1;
                              }}});
  // Removes the table PushGlobalTable left on the stack; each opener pairs the two calls so that
  // the stack does not grow.
  lua_pop(L, 1);
}

// The string is the name scripts see below AppSettings; a new settings table needs its own line
// here before Lua can read it.
void OpenSettings(lua_State* L) {
  OpenTable<AppSettings::BulletSettings>(L, "BulletSettings");
  OpenTable<AppSettings::EnemySettings>(L, "EnemySettings");
  OpenTable<AppSettings::ExplosiveSettings>(L, "ExplosiveSettings");
  OpenTable<AppSettings::GlobalSettings>(L, "GlobalSettings");
  OpenTable<AppSettings::GlobalSelfSettings>(L, "GlobalSelfSettings");
  OpenTable<AppSettings::MusicSettings>(L, "MusicSettings");
  OpenTable<AppSettings::StageSettings>(L, "StageSettings");
  OpenTable<AppSettings::WeaponSettings>(L, "WeaponSettings");
}

// [SECTION] UI toolkit objects

constexpr const char* kUIObject = "UIObject";
using UIWeak = std::weak_ptr<eng::ui::UIObject>;

// Lua receives a weak pointer, so holding a value in a script does not keep the object alive; its
// parent or another C++ owner must. Null and disposed objects are pushed as nil, so scripts can
// test for them.
void PushUI(lua_State* L, const eng::ui::UIObjectPtr& obj) {
  if (!obj || obj->isDisposed()) {
    lua_pushnil(L);
    return;
  }
  eng::lua::NewUserdata(L, kUIObject, UIWeak(obj));
}
void PushUI(lua_State* L, eng::ui::UIObject* obj) {
  // shared_from_this joins the existing ownership; wrapping the raw pointer in a new shared_ptr
  // would delete the object twice. Null is tested first because there is no object to ask.
  PushUI(L, obj != nullptr ? obj->shared_from_this() : eng::ui::UIObjectPtr());
}

// Gives null in three cases: the value is not a UIObject userdata, the object has been destroyed,
// or it still exists but is disposed. Callers decide whether that is an error or another meaning
// of the argument.
eng::ui::UIObjectPtr ToUI(lua_State* L, int idx) {
  const auto* weak = eng::lua::To<UIWeak>(L, idx, kUIObject);
  if (weak == nullptr) { return nullptr; }
  auto obj = weak->lock();
  return obj && !obj->isDisposed() ? obj : nullptr;
}

// Resolves the object a method or property is used on, at stack index 1. luaL_error does not
// return, so the dereference below is reached only with a live object. The fn text opens the
// message, so a script author sees which member was used.
eng::ui::UIObject& SelfUI(lua_State* L, const char* fn) {
  auto obj = ToUI(L, 1);
  if (!obj) {
    luaL_error(L, "%s: the UI object is disposed or not one (%s)", fn, eng::lua::DescribeValue(L, 1).c_str());
  }
  return *obj;  // kept alive by its parent or the Lua value for the length of the call
}

eng::ui::UIComponent& SelfComponent(lua_State* L, const char* fn) {
  // Goes through SelfUI first, so a disposed object is reported as such and not as an object of
  // the wrong kind.
  auto* c = dynamic_cast<eng::ui::UIComponent*>(&SelfUI(L, fn));
  if (c == nullptr) { luaL_error(L, "%s: the UI object has no children", fn); }
  return *c;
}

eng::ui::UIList& SelfList(lua_State* L, const char* fn) {
  // List members sit in the same Lua class as all others, so they can be named on any UI object;
  // this cast is what turns such a use into a Lua error.
  auto* list = dynamic_cast<eng::ui::UIList*>(&SelfUI(L, fn));
  if (list == nullptr) { luaL_error(L, "%s: the UI object is not a list", fn); }
  return *list;
}

// Connects a Lua function to one of the object's events; the function gets the object and the
// pointer position (x, y).
int ConnectEvent(lua_State* L, const char* fn, eng::ui::UIEvent eng::ui::UIObject::*event) {
  eng::ui::UIObject& obj = SelfUI(L, fn);
  // Index 1 is the object, so Args starts at 2 and its argument 1 is the function at stack index
  // 2. The other methods of this class count the same way.
  const Args a(L, fn, 2);
  LuaRef handler(L, a.Function(1));
  // Built while the function is at hand on the stack, so an error raised much later can still say
  // where the handler was defined.
  const std::string context =
      std::string(fn) + " handler (" + eng::lua::LuaHost::FunctionWhere(L, a.Index(1)) + ")";
  // The connection is stored on the object itself; a shared pointer in the closure would make the
  // object own itself and never be freed.
  const UIWeak weak = obj.shared_from_this();
  // The closure keeps a copy of the LuaRef, which holds the Lua function for as long as the
  // connection exists. The count of 3 matches the object, x and y pushed inside.
  const auto token = (obj.*event).Connect([handler, context, weak](eng::ui::EventContext& ev) {
    CallLater(handler, context, 3, [&](lua_State* s) {
      PushUI(s, weak.lock());
      lua_pushnumber(s, ev.position.x);
      lua_pushnumber(s, ev.position.y);
    });
  });
  // The token identifies this connection on this one event. RemoveClick disconnects from onClick,
  // so it takes tokens from OnClick and not those of the touch events.
  lua_pushinteger(L, static_cast<lua_Integer>(token));
  return 1;
}

void OpenUI(lua_State* L) {
  // Each entry is a name, a method, a getter and a setter. Entries with nullptr in the method
  // place are properties, and those without a setter, such as name, width and numChildren, can
  // only be read. The function at the end tells whether a value still refers to a live object. One
  // class serves all kinds of UI object; members for components or lists check the kind when used.
  eng::lua::DefineClass(
      L,
      {kUIObject,
       nullptr,
       {{"name", nullptr,
         [](lua_State* s) {
           lua_pushstring(s, SelfUI(s, "UIObject.name").name().c_str());
           return 1;
         }},
        {"x", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, SelfUI(s, "UIObject.x").x());
           return 1;
         },
         [](lua_State* s) {
           // A property write arrives as object, key and value, so the value is at stack index 3
           // and Args starts there. The other setters read their value the same way.
           SelfUI(s, "UIObject.x").SetX(Args(s, "UIObject.x", 3).Float(1));
           return 0;
         }},
        {"y", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, SelfUI(s, "UIObject.y").y());
           return 1;
         },
         [](lua_State* s) {
           SelfUI(s, "UIObject.y").SetY(Args(s, "UIObject.y", 3).Float(1));
           return 0;
         }},
        {"width", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, SelfUI(s, "UIObject.width").width());
           return 1;
         }},
        {"height", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, SelfUI(s, "UIObject.height").height());
           return 1;
         }},
        {"alpha", nullptr,
         [](lua_State* s) {
           lua_pushnumber(s, SelfUI(s, "UIObject.alpha").alpha());
           return 1;
         },
         [](lua_State* s) {
           SelfUI(s, "UIObject.alpha").SetAlpha(Args(s, "UIObject.alpha", 3).Float(1));
           return 0;
         }},
        {"visible", nullptr,
         [](lua_State* s) {
           lua_pushboolean(s, SelfUI(s, "UIObject.visible").visible());
           return 1;
         },
         [](lua_State* s) {
           SelfUI(s, "UIObject.visible").SetVisible(Args(s, "UIObject.visible", 3).Bool(1));
           return 0;
         }},
        // Whether the object takes touches.
        {"enabled", nullptr,
         [](lua_State* s) {
           lua_pushboolean(s, SelfUI(s, "UIObject.enabled").touchable());
           return 1;
         },
         [](lua_State* s) {
           SelfUI(s, "UIObject.enabled").SetTouchable(Args(s, "UIObject.enabled", 3).Bool(1));
           return 0;
         }},
        // A text field's text or a label's (and button's) title.
        {"text", nullptr,
         [](lua_State* s) {
           eng::ui::UIObject& obj = SelfUI(s, "UIObject.text");
           // Text fields and labels keep their text in different members, so the kind is tested by
           // cast. Reading any other object gives nil, while writing to one is an error, because
           // the text would be lost unnoticed.
           if (auto* field = dynamic_cast<eng::ui::UITextField*>(&obj)) {
             lua_pushstring(s, field->text().c_str());
           } else if (auto* label = dynamic_cast<eng::ui::UILabel*>(&obj)) {
             lua_pushstring(s, label->title().c_str());
           } else {
             lua_pushnil(s);
           }
           return 1;
         },
         [](lua_State* s) {
           eng::ui::UIObject& obj = SelfUI(s, "UIObject.text");
           std::string text = Args(s, "UIObject.text", 3).String(1);
           if (auto* field = dynamic_cast<eng::ui::UITextField*>(&obj)) {
             field->SetText(std::move(text));
           } else if (auto* label = dynamic_cast<eng::ui::UILabel*>(&obj)) {
             label->SetTitle(std::move(text));
           } else {
             return luaL_error(s, "UIObject.text: %s shows no text", obj.name().c_str());
           }
           return 0;
         }},
        {"numChildren", nullptr,
         [](lua_State* s) {
           // An object that cannot have children answers 0 instead of raising an error, so a
           // script can walk a tree of mixed objects without asking for their kind first.
           auto* c = dynamic_cast<eng::ui::UIComponent*>(&SelfUI(s, "UIObject.numChildren"));
           lua_pushinteger(s, c != nullptr ? c->numChildren() : 0);
           return 1;
         }},
        {"GetChild",
         [](lua_State* s) {
           // A null from GetChild reaches the script as nil through PushUI; only calling this on
           // an object that is no component is an error.
           PushUI(s,
                  SelfComponent(s, "UIObject.GetChild").GetChild(Args(s, "UIObject.GetChild", 2).String(1)));
           return 1;
         }},
        {"GetChildAt",
         [](lua_State* s) {
           eng::ui::UIComponent& c = SelfComponent(s, "UIObject.GetChildAt");
           const int i = Args(s, "UIObject.GetChildAt", 2).Int(1);
           // Positions count from 0, unlike Lua sequences. With 3 children 0 to 2 are valid, and
           // -1 or 3 gives nil without reaching GetChildAt.
           PushUI(s, i >= 0 && i < c.numChildren() ? c.GetChildAt(i) : nullptr);
           return 1;
         }},
        {"GetChildByPath",
         [](lua_State* s) {
           PushUI(s, SelfComponent(s, "UIObject.GetChildByPath")
                         .GetChildByPath(Args(s, "UIObject.GetChildByPath", 2).String(1)));
           return 1;
         }},
        {"SetXY",
         [](lua_State* s) {
           const Args a(s, "UIObject.SetXY", 2);
           SelfUI(s, "UIObject.SetXY").SetXY(a.Float(1), a.Float(2));
           return 0;
         }},
        {"SetSize",
         [](lua_State* s) {
           const Args a(s, "UIObject.SetSize", 2);
           const float w = a.Float(1);
           const float h = a.Float(2);
           // Both numbers are read and checked before the object is touched, so a rejected call
           // changes nothing. Zero is allowed.
           if (w < 0.0F || h < 0.0F) {
             return luaL_error(s, "UIObject.SetSize: a size cannot be negative (%f, %f)", w, h);
           }
           SelfUI(s, "UIObject.SetSize").SetSize(w, h);
           return 0;
         }},
        // AddChild(child): appends (or moves to the top); RemoveChild(child) takes it out.
        {"AddChild",
         [](lua_State* s) {
           eng::ui::UIComponent& c = SelfComponent(s, "UIObject.AddChild");
           auto child = ToUI(s, 2);
           // Fail raises the argument error, so child is not null below. Argument 1 is the first
           // one after the object itself.
           if (!child) { Args(s, "UIObject.AddChild", 2).Fail(1, "UIObject"); }
           // Compares the objects and not the Lua values, because two different userdata can refer
           // to the same object.
           if (child.get() == &c) { return luaL_error(s, "UIObject.AddChild: an object cannot hold itself"); }
           c.AddChild(child);
           LuaManager::Inst()->HoldUI(nullptr);  // the parent keeps it now
           return 0;
         }},
        {"RemoveChild",
         [](lua_State* s) {
           eng::ui::UIComponent& c = SelfComponent(s, "UIObject.RemoveChild");
           auto child = ToUI(s, 2);
           if (!child) { Args(s, "UIObject.RemoveChild", 2).Fail(1, "UIObject"); }
           // The local child pointer keeps the object alive until this call ends. If nothing else
           // owns it then, it is destroyed, and a later use of the script's value raises the
           // disposed error.
           c.RemoveChild(child.get());
           return 0;
         }},
        // SetPage(controllerName, index) and GetPage(controllerName): a controller's page.
        {"SetPage",
         [](lua_State* s) {
           eng::ui::UIComponent& c = SelfComponent(s, "UIObject.SetPage");
           const Args a(s, "UIObject.SetPage", 2);
           const std::string name = a.String(1);
           const int index = a.Int(2);
           eng::ui::Controller* ctrl = c.GetController(name);
           // Setting a page on an unknown controller is an error, while GetPage answers nil for
           // one, so a script can use GetPage to probe for a controller.
           if (ctrl == nullptr) {
             return luaL_error(s, "UIObject.SetPage: %s has no controller '%s'", c.name().c_str(),
                               name.c_str());
           }
           // Pages count from 0: a controller with 2 pages accepts 0 and 1. The count is cast to
           // int so that the comparison stays signed.
           if (index < 0 || index >= static_cast<int>(ctrl->pageCount())) {
             return luaL_error(s, "UIObject.SetPage: controller '%s' has no page %d", name.c_str(), index);
           }
           ctrl->SetSelectedIndex(index);
           return 0;
         }},
        {"GetPage",
         [](lua_State* s) {
           eng::ui::UIComponent& c = SelfComponent(s, "UIObject.GetPage");
           eng::ui::Controller* ctrl = c.GetController(Args(s, "UIObject.GetPage", 2).String(1));
           if (ctrl == nullptr) {
             lua_pushnil(s);
           } else {
             lua_pushinteger(s, ctrl->selectedIndex());
           }
           return 1;
         }},
        {"OnClick",
         [](lua_State* s) { return ConnectEvent(s, "UIObject.OnClick", &eng::ui::UIObject::onClick); }},
        {"OnTouchBegin",
         [](lua_State* s) {
           return ConnectEvent(s, "UIObject.OnTouchBegin", &eng::ui::UIObject::onTouchBegin);
         }},
        {"OnTouchMove",
         [](lua_State* s) {
           return ConnectEvent(s, "UIObject.OnTouchMove", &eng::ui::UIObject::onTouchMove);
         }},
        {"OnTouchEnd",
         [](lua_State* s) { return ConnectEvent(s, "UIObject.OnTouchEnd", &eng::ui::UIObject::onTouchEnd); }},
        // Disconnects what OnClick returned.
        {"RemoveClick",
         [](lua_State* s) {
           // The token went to Lua as a signed integer. Reading all 64 bits and casting back
           // restores the original value, which a plain int could cut short.
           SelfUI(s, "UIObject.RemoveClick")
               .onClick.Disconnect(static_cast<uint64_t>(Args(s, "UIObject.RemoveClick", 2).Int64(1)));
           return 0;
         }},
        // Lists: item count, the renderer called per item (index from 0, item), item clicks.
        {"numItems", nullptr,
         [](lua_State* s) {
           lua_pushinteger(s, SelfList(s, "UIObject.numItems").numItems());
           return 1;
         },
         [](lua_State* s) {
           SelfList(s, "UIObject.numItems").SetNumItems(Args(s, "UIObject.numItems", 3).Int(1));
           return 0;
         }},
        {"SetItemRenderer",
         [](lua_State* s) {
           eng::ui::UIList& list = SelfList(s, "UIObject.SetItemRenderer");
           const Args a(s, "UIObject.SetItemRenderer", 2);
           LuaRef fn(s, a.Function(1));
           const std::string context =
               "item renderer (" + eng::lua::LuaHost::FunctionWhere(s, a.Index(1)) + ")";
           // Assignment, so a second call replaces the earlier renderer. The captured reference
           // keeps the Lua function alive while the list holds it, and the count of 2 matches the
           // index and item pushed inside.
           list.itemRenderer = [fn, context](int index, eng::ui::UIObject* item) {
             CallLater(fn, context, 2, [&](lua_State* t) {
               lua_pushinteger(t, index);
               PushUI(t, item);
             });
           };
           return 0;
         }},
        {"OnClickItem",
         [](lua_State* s) {
           eng::ui::UIList& list = SelfList(s, "UIObject.OnClickItem");
           const Args a(s, "UIObject.OnClickItem", 2);
           LuaRef fn(s, a.Function(1));
           const std::string context = "item click (" + eng::lua::LuaHost::FunctionWhere(s, a.Index(1)) + ")";
           // Connect adds a handler next to those already there, unlike the renderer above, and no
           // token is returned. A script should therefore connect once per list and not once per
           // refresh, or one click runs its code several times.
           list.onClickItem.Connect([fn, context](eng::ui::EventContext& ev) {
             CallLater(fn, context, 1, [&](lua_State* t) { PushUI(t, ev.item); });
           });
           return 0;
         }},
        {"AddItemFromPool",
         [](lua_State* s) {
           eng::ui::UIList& list = SelfList(s, "UIObject.AddItemFromPool");
           PushUI(s, list.AddItemFromPool(Args(s, "UIObject.AddItemFromPool", 2).OptString(1, "")));
           return 1;
         }},
        {"RemoveChildrenToPool",
         [](lua_State* s) {
           SelfList(s, "UIObject.RemoveChildrenToPool").RemoveChildrenToPool();
           return 0;
         }}},
       [](lua_State* s, int idx) { return ToUI(s, idx) != nullptr; }});
  // The userdata holds a C++ weak_ptr inside memory owned by Lua. Its destructor has to run on
  // collection, or the shared control block of the object would never be released.
  eng::lua::SetDestructor<UIWeak>(L, kUIObject);
}

// [SECTION] GlobalHelper, views, hints

int PushAlertButton(lua_State* L, TypeAlertBtn btn) {
  // Scripts receive the bare number and compare it with the TypeAlertBtn table opened below.
  lua_pushinteger(L, static_cast<int>(btn));
  return 1;
}

AlertCommon::Callback AlertCallback(lua_State* L, int idx) {
  // No argument and nil both mean an alert without a callback; the empty function stands for that.
  if (lua_isnoneornil(L, idx)) { return {}; }
  LuaRef fn(L, idx);
  const std::string context = "alert callback (" + eng::lua::LuaHost::FunctionWhere(L, idx) + ")";
  // The closure outlives this call, so it holds the function through a LuaRef and not by stack
  // index, which means nothing once the export has returned.
  return [fn, context](TypeAlertBtn btn) {
    CallLater(fn, context, 1, [&](lua_State* s) { PushAlertButton(s, btn); });
  };
}

// Popups scripts may open, by the popup class's name.
std::unordered_map<std::string, PopupClass>& LuaPopups() {
  // A static inside the function is built on first use, so registration works whenever it happens,
  // even while other static objects are still being set up.
  static std::unordered_map<std::string, PopupClass> popups;
  return popups;
}

const PopupClass& PopupByName(lua_State* L, const Args& a, int pos) {
  const std::string name = a.String(pos);
  const auto it = LuaPopups().find(name);
  // The match is exact, including case. luaL_error does not return, so the iterator is valid
  // below; the reference points into the registry and is good until that name is unregistered.
  if (it == LuaPopups().end()) {
    luaL_error(L, "%s: argument %d: no popup class named '%s'", a.fn(), pos, name.c_str());
  }
  return it->second;
}

void OpenGlobalHelper(lua_State* L) {
  // This opener fills five tables: GlobalHelper, TypeAlertBtn, Hint.Tips, Hint.HoldTip and
  // View.ViewManager. Their entries are plain functions, called with a dot, so their first
  // argument is at stack index 1 and Args keeps its default start.
  eng::lua::PushGlobalTable(L, "GlobalHelper");
  eng::lua::SetFunctions(
      L,
      {{"Hint",
        [](lua_State* s) {
          GlobalHelper::Hint(Args(s, "GlobalHelper.Hint").String(1));
          return 0;
        }},
       // Alert(content, fn) or Alert(title, content[, fn]); fn gets the button pressed.
       {"Alert",
        [](lua_State* s) {
          const Args a(s, "GlobalHelper.Alert");
          // The type of the second argument picks the form. Alert("a") and Alert("a", fn) take the
          // first branch, with "a" as the content; Alert("t", "c") takes the second, with "t" as
          // the title.
          if (lua_type(s, 2) == LUA_TFUNCTION || a.Count() == 1) {
            GlobalHelper::Alert(a.String(1), AlertCallback(s, 2));
          } else {
            // Function(3) checks the type and gives back the stack index. When there is no third
            // argument the plain index 3 is passed, which AlertCallback reads as no callback.
            GlobalHelper::Alert(a.String(1), a.String(2), AlertCallback(s, a.Has(3) ? a.Function(3) : 3));
          }
          return 0;
        }},
       {"AlertYesNo",
        [](lua_State* s) {
          const Args a(s, "GlobalHelper.AlertYesNo");
          GlobalHelper::AlertYesNo(a.String(1), a.String(2), AlertCallback(s, a.Has(3) ? a.Function(3) : 3));
          return 0;
        }},
       {"CloseAlert",
        [](lua_State*) {
          GlobalHelper::CloseAlert();
          return 0;
        }},
       {"OpenPanel",
        [](lua_State* s) {
          const Args a(s, "GlobalHelper.OpenPanel");
          const PopupClass& cls = PopupByName(s, a, 1);
          std::any param;
          // The Lua value is converted to std::any because the popup takes its parameter in that
          // form; without one the any stays empty. The third argument is false when left out.
          if (a.Has(2)) { param = eng::lua::ToAny(s, a.Index(2)); }
          GlobalHelper::OpenPanel(cls, std::move(param), a.OptBool(3, false));
          return 0;
        }},
       {"IsPanelOpen",
        [](lua_State* s) {
          const Args a(s, "GlobalHelper.IsPanelOpen");
          lua_pushboolean(s, GlobalHelper::IsPanelOpen(PopupByName(s, a, 1)));
          return 1;
        }},
       {"CloslastPanel",
        [](lua_State*) {
          GlobalHelper::CloslastPanel();
          return 0;
        }},
       {"CloseAllPanel",
        [](lua_State*) {
          GlobalHelper::CloseAllPanel();
          return 0;
        }},
       // StartCoroutine(fn, ...): fn runs as a Lua coroutine stepped by the task runner.
       {"StartCoroutine",
        [](lua_State* s) {
          const Args a(s, "GlobalHelper.StartCoroutine");
          // Checked by hand because two types are accepted here, a function and an existing
          // coroutine.
          if (lua_type(s, 1) != LUA_TFUNCTION && lua_type(s, 1) != LUA_TTHREAD) {
            a.Fail(1, "function or coroutine");
          }
          eng::Routine task;
          try {
            // Everything after the first argument is passed on to the coroutine:
            // StartCoroutine(fn, 10, 20) has a stack top of 3, so the count is 2.
            task = eng::lua::MakeLuaTask(s, 1, lua_gettop(s) - 1);
          } catch (const eng::lua::ArgError& e) {
            // The C++ exception is turned into a Lua error here, so it does not travel on through
            // the Lua call that led into this function.
            return luaL_error(s, "GlobalHelper.StartCoroutine: argument 1: %s", e.what());
          }
          const eng::RoutineHandle handle = GlobalHelper::StartCoroutine(std::move(task));
          // Only the id goes to Lua; StopCoroutine builds the handle again from it, so scripts
          // must keep the number to stop the task.
          lua_pushinteger(s, static_cast<lua_Integer>(handle.id));
          return 1;
        }},
       {"StopCoroutine",
        [](lua_State* s) {
          GlobalHelper::StopCoroutine(
              eng::RoutineHandle{static_cast<uint64_t>(Args(s, "GlobalHelper.StopCoroutine").Int64(1))});
          return 0;
        }},
       {"GetItemUrl",
        [](lua_State* s) {
          lua_pushstring(s, GlobalHelper::GetItemUrl(Args(s, "GlobalHelper.GetItemUrl").String(1)).c_str());
          return 1;
        }},
       // CreateObject(item[, package]): an item of "Common", or of the package named.
       {"CreateObject", [](lua_State* s) {
          const Args a(s, "GlobalHelper.CreateObject");
          const std::string item = a.String(1);
          // The package is the second argument in Lua but the first for UIPackage::CreateObject.
          eng::ui::UIObjectPtr obj = a.Has(2) ? eng::ui::UIPackage::CreateObject(a.String(2), item)
                                              : GlobalHelper::CreateObject(item);
          // Pushed before the pointer is moved away below; afterwards obj is empty and the script
          // would get nil.
          PushUI(s, obj);
          // Lua's reference is weak: without this the new object would be gone on return.
          LuaManager::Inst()->HoldUI(std::move(obj));
          return 1;
        }}});
  lua_pop(L, 1);

  eng::lua::PushGlobalTable(L, "TypeAlertBtn");
  // The keys are the exact spellings scripts must use, so Comfirm has to stay as it is. The
  // numbers must agree with the TypeAlertBtn enum, since PushAlertButton sends the enum's value
  // and nothing translates it.
  for (const auto& [name, value] :
       {std::pair{"None", 0}, {"Yes", 1}, {"No", 2}, {"Comfirm", 4}, {"Cancel", 8}}) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);

  // Tip panels by popup class name (shown outside the popup stack).
  eng::lua::PushGlobalTable(L, "Hint.Tips");
  eng::lua::SetFunctions(L, {{"Show",
                              [](lua_State* s) {
                                const Args a(s, "Hint.Tips.Show");
                                const PopupClass& cls = PopupByName(s, a, 1);
                                std::any data;
                                // Left empty when the script gives no data, so the tip itself has
                                // to cope with an empty any.
                                if (a.Has(2)) { data = eng::lua::ToAny(s, a.Index(2)); }
                                TipsManager::Inst()->Show(cls, data);
                                return 0;
                              }},
                             {"Hide", [](lua_State* s) {
                                const Args a(s, "Hint.Tips.Hide");
                                TipsManager::Inst()->Hide(PopupByName(s, a, 1));
                                return 0;
                              }}});
  lua_pop(L, 1);

  // Hold tips over a UI object or at a screen point.
  eng::lua::PushGlobalTable(L, "Hint.HoldTip");
  eng::lua::SetFunctions(L, {{"Show",
                              [](lua_State* s) {
                                const Args a(s, "Hint.HoldTip.Show");
                                const std::string text = a.String(1);
                                // The second argument may be a UI object or a point. Whatever ToUI
                                // does not accept, a disposed object included, is read as a point,
                                // and Vec2 then does the checking.
                                if (auto obj = ToUI(s, 2)) {
                                  HoldTipManager::Inst()->Show(text, obj.get());
                                } else {
                                  HoldTipManager::Inst()->Show(text, a.Vec2(2));
                                }
                                return 0;
                              }},
                             {"Hide", [](lua_State*) {
                                HoldTipManager::Inst()->Hide();
                                return 0;
                              }}});
  lua_pop(L, 1);

  // Views: UI objects placed in the view layers.
  eng::lua::PushGlobalTable(L, "View.ViewManager");
  eng::lua::SetFunctions(L, {{"AddFace",
                              [](lua_State* s) {
                                // These four functions take the UI object as an ordinary argument.
                                // A value that is not a live object ends in the argument error
                                // raised by Fail, so ViewManager is not called with null.
                                auto obj = ToUI(s, 1);
                                if (!obj) { Args(s, "View.ViewManager.AddFace").Fail(1, "UIObject"); }
                                ViewManager::Inst()->AddFace(obj);
                                return 0;
                              }},
                             {"RemFace",
                              [](lua_State* s) {
                                auto obj = ToUI(s, 1);
                                if (!obj) { Args(s, "View.ViewManager.RemFace").Fail(1, "UIObject"); }
                                ViewManager::Inst()->RemFace(obj);
                                return 0;
                              }},
                             {"AddBg",
                              [](lua_State* s) {
                                auto obj = ToUI(s, 1);
                                if (!obj) { Args(s, "View.ViewManager.AddBg").Fail(1, "UIObject"); }
                                ViewManager::Inst()->AddBg(obj);
                                return 0;
                              }},
                             {"RemBg",
                              [](lua_State* s) {
                                auto obj = ToUI(s, 1);
                                if (!obj) { Args(s, "View.ViewManager.RemBg").Fail(1, "UIObject"); }
                                ViewManager::Inst()->RemBg(obj);
                                return 0;
                              }},
                             // A game state's view by class name ("ViewLobby", "ViewBattle"); nil
                             // before the view is made.
                             {"GetView", [](lua_State* s) {
                                PushUI(s, FindLuaView(Args(s, "View.ViewManager.GetView").String(1)));
                                return 1;
                              }}});
  lua_pop(L, 1);
}

// [SECTION] Audio

AudioType ReadAudioType(const Args& a, int pos) {
  const int v = a.Int(pos);
  // Checked before the cast, because a cast accepts any integer and would produce a type no audio
  // code knows. The bounds belong to the AudioType table below: 3 is eFight, and 4 or -1 is
  // refused.
  if (v < 0 || v > 3) { a.Fail(pos, "AudioType (0 to 3)"); }
  return static_cast<AudioType>(v);
}

void OpenAudio(lua_State* L) {
  eng::lua::PushGlobalTable(L, "AudioType");
  // Scripts pass these numbers back through ReadAudioType. A new type needs an entry here and a
  // higher upper bound there, and its number must match the C++ enum.
  for (const auto& [name, value] : {std::pair{"eBgm", 0}, {"eButtonClick", 1}, {"eUI", 2}, {"eFight", 3}}) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
  eng::lua::PushGlobalTable(L, "AudioHelper");
  eng::lua::SetFunctions(
      L, {{"PlayByCfg",
           [](lua_State* s) {
             const Args a(s, "AudioHelper.PlayByCfg");
             // The integer PlayByCfg returns is handed to the script. The first argument is an id
             // of the music table, the second is checked by ReadAudioType, and the third is false
             // when left out.
             lua_pushinteger(s, AudioHelper::PlayByCfg(a.Int(1), ReadAudioType(a, 2), a.OptBool(3, false)));
             return 1;
           }},
          {"StopBg",
           [](lua_State*) {
             AudioHelper::StopBg();
             return 0;
           }},
          {"StopByType",
           [](lua_State* s) {
             AudioHelper::StopByType(ReadAudioType(Args(s, "AudioHelper.StopByType"), 1));
             return 0;
           }},
          {"SetMute",
           [](lua_State* s) {
             AudioHelper::SetMute(Args(s, "AudioHelper.SetMute").Bool(1));
             return 0;
           }},
          // The settings menu's switches, stored as player prefs.
          {"SetMusicMute",
           [](lua_State* s) {
             AudioHelper::SetMusicMute(Args(s, "AudioHelper.SetMusicMute").Bool(1));
             return 0;
           }},
          {"SetSoundMute",
           [](lua_State* s) {
             AudioHelper::SetSoundMute(Args(s, "AudioHelper.SetSoundMute").Bool(1));
             return 0;
           }},
          {"IsMusicMute",
           [](lua_State* s) {
             lua_pushboolean(s, AudioHelper::IsMusicMute());
             return 1;
           }},
          {"IsSoundMute", [](lua_State* s) {
             lua_pushboolean(s, AudioHelper::IsSoundMute());
             return 1;
           }}});
  lua_pop(L, 1);
  eng::lua::PushGlobalTable(L, "AudioManager");
  eng::lua::SetFunctions(
      L, {{"MuteAudio",
           [](lua_State* s) {
             const Args a(s, "AudioManager.MuteAudio");
             // Works on one audio type, whereas MuteAudioCurrentAll below takes no type.
             AudioManager::Inst()->MuteAudio(ReadAudioType(a, 1), a.Bool(2));
             return 0;
           }},
          {"SetAudioVolume",
           [](lua_State* s) {
             const Args a(s, "AudioManager.SetAudioVolume");
             AudioManager::Inst()->SetAudioVolume(ReadAudioType(a, 1), a.Float(2));
             return 0;
           }},
          {"MuteAudioCurrentAll",
           [](lua_State* s) {
             AudioManager::Inst()->MuteAudioCurrentAll(Args(s, "AudioManager.MuteAudioCurrentAll").Bool(1));
             return 0;
           }},
          {"StopAudio", [](lua_State* s) {
             AudioManager::Inst()->StopAudio(ReadAudioType(Args(s, "AudioManager.StopAudio"), 1));
             return 0;
           }}});
  lua_pop(L, 1);
}

// [SECTION] Player record

VOPlayer& Record(lua_State* L, const char* fn) {
  // The record is looked up at every access and not kept, so scripts see the current one even if
  // it was loaded or replaced after the exports were opened. Without a record the Lua error ends
  // the call before the dereference.
  VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
  if (player == nullptr) { luaL_error(L, "%s: there is no player record", fn); }
  return *player;
}

void OpenPlayer(lua_State* L) {
  // The last nullptr leaves out the liveness check that UIObject has: this value refers to no
  // object of its own, and each member finds the record through Record.
  eng::lua::DefineClass(L,
                        {"VOPlayer",
                         nullptr,
                         {{"name", nullptr,
                           [](lua_State* s) {
                             lua_pushstring(s, Record(s, "VOPlayer.name").name.c_str());
                             return 1;
                           }},
                          {"playerID", nullptr,
                           [](lua_State* s) {
                             lua_pushinteger(s, Record(s, "VOPlayer.playerID").playerID);
                             return 1;
                           }},
                          {"isMute", nullptr,
                           [](lua_State* s) {
                             lua_pushboolean(s, Record(s, "VOPlayer.isMute").isMute.Value());
                             return 1;
                           }},
                          {"gold", nullptr,
                           [](lua_State* s) {
                             lua_pushinteger(s, Record(s, "VOPlayer.gold").gold.Value());
                             return 1;
                           },
                           [](lua_State* s) {
                             const int gold = Args(s, "VOPlayer.gold", 3).Int(1);
                             // Refused before the record is touched, so the old amount stays. Zero
                             // is accepted.
                             if (gold < 0) {
                               return luaL_error(s, "VOPlayer.gold: gold cannot be negative (%d)", gold);
                             }
                             Record(s, "VOPlayer.gold").gold.SetValue(gold);
                             return 0;
                           }},
                          // The current stage's id in the stage table.
                          {"stage", nullptr,
                           [](lua_State* s) {
                             const auto& level = Record(s, "VOPlayer.stage").levelInfo.Value();
                             // A record without level information reads as stage 1, so scripts
                             // always get a number here.
                             lua_pushinteger(s, level ? level->settingId : 1);
                             return 1;
                           },
                           [](lua_State* s) {
                             const int stage = Args(s, "VOPlayer.stage", 3).Int(1);
                             // The id must have a row in the stage table, so the record cannot be
                             // pointed at a stage without settings; on an error it keeps the stage
                             // it had.
                             if (AppSettings::StageSettings::Get(stage) == nullptr) {
                               return luaL_error(s, "VOPlayer.stage: the stage table has no stage %d", stage);
                             }
                             // A new VOLevel replaces the old one, so nothing held in the old
                             // level carries over. The setter itself does not write maxLevelId, so
                             // choosing an earlier stage leaves the highest one reached as it was.
                             Record(s, "VOPlayer.stage").levelInfo.SetValue(std::make_shared<VOLevel>(stage));
                             return 0;
                           }},
                          // The highest stage reached (the stage select's upper end).
                          {"maxStage", nullptr,
                           [](lua_State* s) {
                             lua_pushinteger(s, Record(s, "VOPlayer.maxStage").maxLevelId);
                             return 1;
                           }},
                          {"PassCurLevel",
                           [](lua_State* s) {
                             Record(s, "VOPlayer.PassCurLevel").PassCurLevel();
                             return 0;
                           }}},
                         nullptr});
  eng::lua::PushGlobalTable(L, "ProxyPlayer");
  // A userdata of size zero that serves only to carry the VOPlayer metatable. ProxyPlayer.VOPlayer
  // can therefore be created before any record exists; an error comes only when one of its members
  // is used too early.
  lua_newuserdatauv(L, 1, 0);
  // Found under the name DefineClass registered above, so the class has to be defined first.
  // lua_setmetatable then pops the metatable, and lua_setfield pops the userdata into the
  // ProxyPlayer table.
  luaL_getmetatable(L, "VOPlayer");
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, "VOPlayer");
  eng::lua::SetFunctions(L, {{"Save", [](lua_State*) {
                                // The gold and stage setters do not call this themselves, so a
                                // script that wants its changes written at once calls Save after
                                // them.
                                ProxyPlayer::Inst()->SaveLocalPlayer();
                                return 0;
                              }}});
  lua_pop(L, 1);
}

// [SECTION] Pause

void OpenGamePause(lua_State* L) {
  eng::lua::PushGlobalTable(L, "GamePause");
  eng::lua::SetFunctions(L, {{"SetMenuPause",
                              [](lua_State* s) {
                                // The lobby state clears this pause on every entry, so a script
                                // need not undo it when the battle is left for the lobby.
                                MenuPause::Set(Args(s, "GamePause.SetMenuPause").Bool(1));
                                return 0;
                              }},
                             {"IsMenuPause",
                              [](lua_State* s) {
                                lua_pushboolean(s, MenuPause::IsOn());
                                return 1;
                              }},
                             {"IsPause", [](lua_State* s) {
                                // Asks Const and not MenuPause, so a script can tell the general
                                // pause state from the pause set by a menu.
                                lua_pushboolean(s, Const::IsPause());
                                return 1;
                              }}});
  lua_pop(L, 1);
}

// [SECTION] Lua behaviours

void OpenBehaviours(lua_State* L) {
  eng::lua::PushGlobalTable(L, "LuaBehaivourExtensions");
  eng::lua::SetFunctions(L, {{"AddLuaComponent",
                              [](lua_State* s) {
                                const Args a(s, "LuaBehaivourExtensions.AddLuaComponent");
                                // Both arguments are read and checked before the script is run, so
                                // a wrong argument fails without side effects.
                                eng::GameObject* obj = a.Object(1);
                                const std::string path = a.String(2);
                                eng::lua::PushComponent(s, LuaBehaivourExtensions::AddLuaComponent(obj, path),
                                                        "LuaBehaviour");
                                return 1;
                              }},
                             {"CallFunc", [](lua_State* s) {
                                const Args a(s, "LuaBehaivourExtensions.CallFunc");
                                // Only the type check is wanted here; the table is used from stack
                                // index 1 below.
                                a.Table(1);
                                const std::string name = a.String(2);
                                // An ordinary lookup that follows the table's metatable, so
                                // functions inherited through __index are found too. The result
                                // lands on top, above the arguments.
                                lua_getfield(s, 1, name.c_str());
                                // A name that holds no function gives no results and no error, so
                                // callers can offer optional hooks.
                                if (lua_type(s, -1) != LUA_TFUNCTION) { return 0; }
                                const int n = lua_gettop(s);
                                // For CallFunc(t, "f", 10, 20) the stack is t, "f", 10, 20, f with
                                // n = 5. The rotation gives t, "f", f, 10, 20, and lua_call takes
                                // n - 3 = 2 arguments. The table is not passed along on its own: a
                                // function that expects self must get it among the arguments.
                                // Errors go on to the calling script.
                                lua_rotate(s, 3, 1);  // the function below the arguments
                                lua_call(s, n - 3, LUA_MULTRET);
                                // The table and the name still lie below the results, so they are
                                // left out of the count.
                                return lua_gettop(s) - 2;
                              }}});
  lua_pop(L, 1);
}

}  // namespace

// Stores a copy under the class's own name; registering the same name again replaces the earlier
// entry.
void RegisterLuaPopup(const PopupClass& cls) { LuaPopups()[cls.name] = cls; }

// Erasing a name that was not registered does nothing. Scripts asking for the name afterwards get
// the error from PopupByName.
void UnregisterLuaPopup(const std::string& name) { LuaPopups().erase(name); }

// Makes the file-local PushUI available to the client's other Lua code, so objects pushed there
// have the same weak userdata and the same nil for null or disposed ones.
void PushUIObject(lua_State* L, const eng::ui::UIObjectPtr& obj) { PushUI(L, obj); }

// The openers only register tables and functions and do not call each other's exports, so a new
// group is added as one more line. Functions that depend on another module, such as the stage
// setter on the settings tables, reach it when a script calls them.
void OpenClientExports(lua_State* L) {
  OpenSettings(L);
  OpenUI(L);
  OpenGlobalHelper(L);
  OpenAudio(L);
  OpenPlayer(L);
  OpenGamePause(L);
  OpenBehaviours(L);
}

}  // namespace game
