// Value objects whose named values can be bound to UI widgets or callbacks: after a value
// changed, its owner calls Refresh(name) and every target bound to the name receives the
// current value in the way its kind takes it (label title, text or its variable "v", image
// visibility or texture, loader URL, progress bar or slider value, button visibility).
// Each class names its values in a table of accessors (Accessors()) that tells properties
// from plain fields; unbinding accepts property names only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "client/core/callback.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_object.h"

namespace game {

class VOBinder;

// A bound value: nothing, a flag, an integer, a number, a text or a texture.
using VOValue = std::variant<std::monostate, bool, int64_t, double, std::string, eng::ui::TexturePtr>;
// Integers in decimal, numbers in their shortest form, flags "true"/"false", nothing "".
std::string VOValueText(const VOValue& value);

template <class R>
VOValue ToVOValue(const R& v) {
  if constexpr (std::is_same_v<R, VOValue>) {
    return v;
  } else if constexpr (std::is_same_v<R, bool>) {
    return VOValue(v);
  } else if constexpr (std::is_integral_v<R> || std::is_enum_v<R>) {
    return VOValue(static_cast<int64_t>(v));
  } else if constexpr (std::is_floating_point_v<R>) {
    return VOValue(static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<R, std::string>) {
    return VOValue(std::string(v));
  } else if constexpr (std::is_convertible_v<R, eng::ui::TexturePtr>) {
    return VOValue(eng::ui::TexturePtr(v));
  } else {
    static_assert(sizeof(R) == 0, "a bound value is a flag, a number, a text or a texture");
  }
}

// The named values of one value-object class.
class VOAccessorTable {
 public:
  using Getter = std::function<VOValue(const VOBinder&)>;
  template <class C, class R>
  VOAccessorTable& Property(std::string name, R (C::*getter)() const) {
    properties_[std::move(name)] = [getter](const VOBinder& vo) {
      return ToVOValue<std::decay_t<R>>((static_cast<const C&>(vo).*getter)());
    };
    return *this;
  }
  template <class C, class R>
  VOAccessorTable& Field(std::string name, R C::*member) {
    fields_[std::move(name)] = [member](const VOBinder& vo) {
      return ToVOValue<R>(static_cast<const C&>(vo).*member);
    };
    return *this;
  }
  const Getter* FindProperty(std::string_view name) const;
  const Getter* FindField(std::string_view name) const;

 private:
  std::map<std::string, Getter, std::less<>> properties_;
  std::map<std::string, Getter, std::less<>> fields_;
};

// What a name is bound to: a widget (held weakly) or one of four callback forms, each
// callback named by a key so binding it twice is recognised.
struct VOBindTarget {
  enum class Kind { Widget, Action, ActionBinder, ActionValue, ActionValueBinder };
  Kind kind = Kind::Widget;
  std::weak_ptr<eng::ui::UIObject> widget;
  const eng::ui::UIObject* widgetKey = nullptr;
  CallbackId key;
  std::function<void()> action;
  std::function<void(VOBinder&)> withBinder;
  std::function<void(const VOValue&)> withValue;
  std::function<void(const VOValue&, VOBinder&)> withValueAndBinder;

  static VOBindTarget Widget(const std::shared_ptr<eng::ui::UIObject>& widget);
  static VOBindTarget Action(CallbackId key, std::function<void()> fn);
  static VOBindTarget ActionBinder(CallbackId key, std::function<void(VOBinder&)> fn);
  static VOBindTarget ActionValue(CallbackId key, std::function<void(const VOValue&)> fn);
  static VOBindTarget ActionValueBinder(CallbackId key, std::function<void(const VOValue&, VOBinder&)> fn);
  bool SameAs(const VOBindTarget& other) const;
};

class VOBinder {
 public:
  using BindList = std::vector<VOBindTarget>;
  // Lists are shared between a map and its clones.
  using BindInfo = std::map<std::string, std::shared_ptr<BindList>, std::less<>>;

  VOBinder() = default;
  virtual ~VOBinder() = default;

  // Refused with a warning when the object has no property or field of that name.
  void bind(std::string_view prop, VOBindTarget com, bool isRefreshNow = false);
  void bind(std::string_view prop, const std::shared_ptr<eng::ui::UIObject>& com, bool isRefreshNow = false) {
    bind(prop, VOBindTarget::Widget(com), isRefreshNow);
  }
  void bindAction(std::string_view prop, CallbackId key, std::function<void(VOBinder&)> onPropChange,
                  bool isRefreshNow = false);
  // Property names only; a field name or unknown name is refused with a warning.
  void unbind(std::string_view prop, const VOBindTarget& com);
  void unbind(std::string_view prop, const eng::ui::UIObject* com);
  void unbindAll(std::string_view prop);
  void Refresh(std::string_view prop);
  void Refresh(std::string_view prop, const VOBindTarget& com);
  // The property of that name, else the field; nothing when neither exists.
  VOValue GetValue(std::string_view propertyName) const;

  BindInfo CloneBindInfo() const { return dictBindInfo; }
  void UpdateBindInfo(const BindInfo& map) { dictBindInfo = map; }
  void ClearBindInfo() { dictBindInfo.clear(); }
  void dispose() { dictBindInfo.clear(); }

  BindInfo dictBindInfo;

 protected:
  virtual const VOAccessorTable& Accessors() const = 0;

 private:
  void Deliver(std::string_view prop, const VOBindTarget& target, const VOValue& value);
};

}  // namespace game
