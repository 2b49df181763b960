// Value binding: name checks, target lists and delivery by widget kind.
#include "client/ui/vo_binder.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/diagnostics/log_w.h"
#include "client/diagnostics/type_name.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text_field.h"

namespace game {

// Routes an object's named values to the widgets and callbacks bound to them. bind checks the name
// against the accessor tables and files the target in dictBindInfo; Refresh reads the value once
// and passes it to Deliver for each target, which calls the callback or the widget's setter.
// Nothing here watches for changes, so targets learn of a new value only through Refresh, or
// through bind with isRefreshNow. Cloned maps share their lists, so a target added to or removed
// from a shared list changes for both objects.
std::string VOValueText(const VOValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    // std::to_string would pad to six decimals; this turns 0.5 into "0.5", not "0.500000".
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const eng::ui::TexturePtr& t) const { return t ? t->file : std::string(); }
  };
  return std::visit(Visitor{}, value);
}

const VOAccessorTable::Getter* VOAccessorTable::FindProperty(std::string_view name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : &it->second;
}

const VOAccessorTable::Getter* VOAccessorTable::FindField(std::string_view name) const {
  auto it = fields_.find(name);
  return it == fields_.end() ? nullptr : &it->second;
}

// The weak pointer keeps a binding from holding its widget alive. The raw pointer beside it serves
// only as an identity to compare, so a target can still be matched after the widget is gone.
VOBindTarget VOBindTarget::Widget(const std::shared_ptr<eng::ui::UIObject>& widget) {
  VOBindTarget t;
  t.kind = Kind::Widget;
  t.widget = widget;
  t.widgetKey = widget.get();
  return t;
}

// std::function objects cannot be compared, so the key is what SameAs goes by in all four callback
// forms.
VOBindTarget VOBindTarget::Action(CallbackId key, std::function<void()> fn) {
  VOBindTarget t;
  t.kind = Kind::Action;
  t.key = key;
  t.action = std::move(fn);
  return t;
}

VOBindTarget VOBindTarget::ActionBinder(CallbackId key, std::function<void(VOBinder&)> fn) {
  VOBindTarget t;
  t.kind = Kind::ActionBinder;
  t.key = key;
  t.withBinder = std::move(fn);
  return t;
}

VOBindTarget VOBindTarget::ActionValue(CallbackId key, std::function<void(const VOValue&)> fn) {
  VOBindTarget t;
  t.kind = Kind::ActionValue;
  t.key = key;
  t.withValue = std::move(fn);
  return t;
}

VOBindTarget VOBindTarget::ActionValueBinder(CallbackId key,
                                             std::function<void(const VOValue&, VOBinder&)> fn) {
  VOBindTarget t;
  t.kind = Kind::ActionValueBinder;
  t.key = key;
  t.withValueAndBinder = std::move(fn);
  return t;
}

// The kind counts as part of the identity: an Action and an ActionValue with the same key are two
// targets, and both can be bound to one name.
bool VOBindTarget::SameAs(const VOBindTarget& other) const {
  if (kind != other.kind) { return false; }
  return kind == Kind::Widget ? widgetKey == other.widgetKey : key == other.key;
}

// Looks the name up among properties and fields alike. Binding a target the list already holds
// adds nothing, which keeps each list free of duplicates.
void VOBinder::bind(std::string_view prop, VOBindTarget com, bool isRefreshNow) {
  const auto& table = Accessors();
  if (table.FindProperty(prop) == nullptr && table.FindField(prop) == nullptr) {
    LogW::Warning("VOBind bind Warning vo doesnt have the prop:{0}", std::string(prop));
    return;
  }
  auto it = dictBindInfo.find(prop);
  if (it == dictBindInfo.end()) {
    // A list made here is unknown to clones taken earlier; only lists that existed at cloning are
    // shared.
    it = dictBindInfo.emplace(std::string(prop), std::make_shared<BindList>()).first;
  }
  BindList& list = *it->second;
  const bool known =
      std::any_of(list.begin(), list.end(), [&](const VOBindTarget& t) { return t.SameAs(com); });
  if (!known) { list.push_back(com); }
  // Delivers to com alone, even when the list already held it, so the other targets are not told
  // again.
  if (isRefreshNow) { Refresh(prop, com); }
}

void VOBinder::bindAction(std::string_view prop, CallbackId key, std::function<void(VOBinder&)> onPropChange,
                          bool isRefreshNow) {
  bind(prop, VOBindTarget::ActionBinder(key, std::move(onPropChange)), isRefreshNow);
}

void VOBinder::unbind(std::string_view prop, const VOBindTarget& com) {
  if (Accessors().FindProperty(prop) == nullptr) {
    LogW::Warning("VOBind unbind Warning vo doesnt have the prop:{0}", std::string(prop));
    return;
  }
  auto it = dictBindInfo.find(prop);
  if (it == dictBindInfo.end()) { return; }
  BindList& list = *it->second;
  // Removing the first match is enough, since bind never adds a target twice.
  auto found = std::find_if(list.begin(), list.end(), [&](const VOBindTarget& t) { return t.SameAs(com); });
  if (found != list.end()) { list.erase(found); }
}

// Builds a target with just the default kind Widget and the raw pointer, the two things SameAs
// reads for widgets. The pointer is never dereferenced.
void VOBinder::unbind(std::string_view prop, const eng::ui::UIObject* com) {
  VOBindTarget key;
  key.widgetKey = com;
  unbind(prop, key);
}

void VOBinder::unbindAll(std::string_view prop) {
  if (Accessors().FindProperty(prop) == nullptr) {
    LogW::Warning("VOBind unbind Warning vo doesnt have the prop:{0}", std::string(prop));
    return;
  }
  auto it = dictBindInfo.find(prop);
  // Drops this object's hold on the list and leaves the list itself as it is, so clones that share
  // it keep their targets. unbind, in contrast, edits the shared list.
  if (it != dictBindInfo.end()) { dictBindInfo.erase(it); }
}

// The getters cast this object with an unchecked static_cast to the class they were registered
// for, so Accessors() must return a table that fits the object's real class.
VOValue VOBinder::GetValue(std::string_view propertyName) const {
  const auto& table = Accessors();
  if (const auto* get = table.FindProperty(propertyName)) { return (*get)(*this); }
  if (const auto* get = table.FindField(propertyName)) { return (*get)(*this); }
  return {};
}

void VOBinder::Refresh(std::string_view prop) {
  auto it = dictBindInfo.find(prop);
  if (it == dictBindInfo.end()) { return; }
  // Read once before the walk, so each target is handed the same value even if a callback changes
  // it midway.
  const VOValue value = GetValue(prop);
  // A target may unbind while it is told; the walk goes over the list as it was.
  const BindList targets = *it->second;
  // A target unbound during the walk is still told this time, and one bound during it waits for
  // the next Refresh.
  for (const auto& target : targets) { Deliver(prop, target, value); }
}

void VOBinder::Refresh(std::string_view prop, const VOBindTarget& com) { Deliver(prop, com, GetValue(prop)); }

// The callback kinds finish inside the switch, and an empty function is skipped. Only widgets go
// on to the class tests below, where the first matching class decides how the value is shown.
void VOBinder::Deliver(std::string_view prop, const VOBindTarget& target, const VOValue& value) {
  using Kind = VOBindTarget::Kind;
  switch (target.kind) {
    case Kind::Action:
      if (target.action) { target.action(); }
      return;
    case Kind::ActionBinder:
      if (target.withBinder) { target.withBinder(*this); }
      return;
    case Kind::ActionValue:
      if (target.withValue) { target.withValue(value); }
      return;
    case Kind::ActionValueBinder:
      if (target.withValueAndBinder) { target.withValueAndBinder(value, *this); }
      return;
    case Kind::Widget:
      break;
  }
  // A widget that no longer exists is skipped, though its target stays in the list until it is
  // unbound. Holding the locked pointer keeps the widget alive through the setter call.
  auto widget = target.widget.lock();
  if (!widget) { return; }
  const eng::ui::UIObject& shown = *widget;  // typeid of a plain reference: no call inside it
  const std::string who = shown.name().empty() ? ShortClassName(typeid(shown)) : shown.name();
  // Accepts the integer and double forms only. A flag or a numeric text such as "5" is logged and
  // refused, not converted.
  const auto number = [&](double& out) {
    if (const auto* i = std::get_if<int64_t>(&value)) {
      out = static_cast<double>(*i);
    } else if (const auto* d = std::get_if<double>(&value)) {
      out = *d;
    } else {
      LogW::Error("VOBind: {0} of {1} is not a number", std::string(prop), who);
      return false;
    }
    return true;
  };
  // Buttons are labels in this toolkit; they take the value as their visibility, so they are
  // told apart before labels.
  if (auto* button = dynamic_cast<eng::ui::UIButton*>(widget.get())) {
    if (const auto* b = std::get_if<bool>(&value)) {
      button->SetVisible(*b);
    } else {
      LogW::Error("VOBind: {0} of {1} is not a flag", std::string(prop), who);
    }
  } else if (auto* label = dynamic_cast<eng::ui::UILabel*>(widget.get())) {
    label->SetTitle(VOValueText(value));
  } else if (auto* field = dynamic_cast<eng::ui::UITextField*>(widget.get())) {
    // A field counts as a template when it already has variables, or when expanding its text with
    // none changes it. The value then fills variable "v" and the surrounding text stays; otherwise
    // it replaces the whole text.
    const bool has_vars =
        !field->templateVars().empty() || eng::ui::ExpandTemplate(field->text(), {}) != field->text();
    if (has_vars) {
      field->SetVar("v", VOValueText(value));
      field->FlushVars();
    } else {
      field->SetText(VOValueText(value));
    }
  } else if (auto* image = dynamic_cast<eng::ui::UIImage*>(widget.get())) {
    if (const auto* b = std::get_if<bool>(&value)) {
      image->SetVisible(*b);
    } else if (const auto* tex = std::get_if<eng::ui::TexturePtr>(&value)) {
      eng::ui::Sprite sprite;
      sprite.texture = *tex;
      // A null texture must not be dereferenced for its size; the sprite is then passed on with
      // its default rect. A 64 by 32 texture gives the rect {0, 0, 64, 32}.
      if (*tex) {
        sprite.rect = {0.0F, 0.0F, static_cast<float>((*tex)->width), static_cast<float>((*tex)->height)};
      }
      image->SetSprite(std::move(sprite));
    } else {
      LogW::Error("VOBind: {0} of {1} is neither a flag nor a texture", std::string(prop), who);
    }
  } else if (auto* loader = dynamic_cast<eng::ui::UILoader*>(widget.get())) {
    loader->SetUrl(VOValueText(value));
  } else if (auto* bar = dynamic_cast<eng::ui::UIProgressBar*>(widget.get())) {
    // Sliders are progress bars and take their value the same way.
    double v = 0.0;
    // When the value is not numeric, the helper has logged it and the bar is left as it was.
    if (number(v)) { bar->SetValue(v); }
  }
}

}  // namespace game
