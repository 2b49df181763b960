// Controller building, lookups and its JSON reader.
#include "engine/anim/animator_controller.h"

#include <cmath>

#include "engine/anim/anim_error.h"
#include "engine/anim/anim_json.h"

namespace eng {

using anim_detail::Describe;
using anim_detail::Fail;
using anim_detail::Json;
using anim_detail::kAnimFields;

// Builds the clips, states and triggers of a controller and looks them up by name. AddClip also
// makes a state of the clip's name; AddState needs its clip, and AddTrigger and SetDefaultState
// need their state, to be there already. Parse sends the JSON through these same calls in that
// order, so files and code obey the same rules. States are only appended, so the indexes in
// triggers_ and default_state_ stay right, but a state pointer handed out earlier may dangle once
// another state is added.
void AnimatorController::AddClip(const AnimationClipPtr& clip) {
  if (clip == nullptr) { throw AnimError("controller '" + name + "': a clip is null"); }
  if (FindClip(clip->name) != nullptr) {
    throw AnimError("controller '" + name + "': clip '" + clip->name + "' is listed twice");
  }
  // Happens when AddState has already used this name for a state of another clip. Names must stay
  // unique because lookups return the first match.
  if (FindState(clip->name) != nullptr) {
    throw AnimError("controller '" + name + "': clip '" + clip->name + "' has the name of a state");
  }
  clips_.push_back(clip);
  states_.push_back({clip->name, clip, 1.0F});
  // -1 means no state yet, so the first state added becomes the default at index 0 and later ones
  // leave it alone.
  if (default_state_ < 0) { default_state_ = 0; }
}

// All checks come before the push, so a refused state leaves the controller as it was.
void AnimatorController::AddState(std::string state_name, std::string_view clip_name, float speed) {
  const std::string ctx = "controller '" + name + "': state '" + state_name + "': ";
  if (state_name.empty()) { throw AnimError("controller '" + name + "': a state has an empty name"); }
  if (FindState(state_name) != nullptr) { throw AnimError(ctx + "the name is taken"); }
  // Only infinity and NaN are refused; zero and negative rates are accepted.
  if (!std::isfinite(speed)) { throw AnimError(ctx + "speed must be a finite number"); }
  AnimationClipPtr clip;
  for (const auto& c : clips_) {
    // Searches clips_ directly instead of calling FindClip, whose raw pointer could not give the
    // state its share of ownership.
    if (c->name == clip_name) { clip = c; }
  }
  if (clip == nullptr) { throw AnimError(ctx + "unknown clip '" + std::string(clip_name) + "'"); }
  states_.push_back({std::move(state_name), std::move(clip), speed});
  if (default_state_ < 0) { default_state_ = 0; }
}

// Stores the state's index rather than a pointer, because growing states_ can move its elements.
// Several triggers may start the same state, but each trigger name is taken once.
void AnimatorController::AddTrigger(std::string trigger, std::string_view state_name) {
  const std::string ctx = "controller '" + name + "': trigger '" + trigger + "': ";
  if (trigger.empty()) { throw AnimError("controller '" + name + "': a trigger has an empty name"); }
  if (triggers_.contains(trigger)) { throw AnimError(ctx + "is listed twice"); }
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == state_name) {
      triggers_.emplace(std::move(trigger), i);
      return;
    }
  }
  throw AnimError(ctx + "unknown state '" + std::string(state_name) + "'");
}

// Replaces the automatic choice: after adding clips "idle" and "run" the default is 0, and naming
// "run" makes it 1. An unknown name throws and keeps the previous default.
void AnimatorController::SetDefaultState(std::string_view state_name) {
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == state_name) {
      default_state_ = static_cast<int>(i);
      return;
    }
  }
  throw AnimError("controller '" + name + "': default state '" + std::string(state_name) + "' is unknown");
}

const AnimationClip* AnimatorController::FindClip(std::string_view clip_name) const {
  for (const auto& c : clips_) {
    if (c->name == clip_name) { return c.get(); }
  }
  return nullptr;
}

float AnimatorController::ClipLength(std::string_view clip_name) const {
  const AnimationClip* clip = FindClip(clip_name);
  return clip != nullptr ? clip->length : 0.0F;
}

const AnimatorState* AnimatorController::FindState(std::string_view state_name) const {
  for (const auto& s : states_) {
    if (s.name == state_name) { return &s; }
  }
  return nullptr;
}

const AnimatorState* AnimatorController::TriggerState(std::string_view trigger) const {
  // The map's std::less<> comparator allows searching by string_view without building a string.
  const auto it = triggers_.find(trigger);
  return it != triggers_.end() ? &states_[it->second] : nullptr;
}

const AnimatorState* AnimatorController::defaultState() const {
  // The test keeps -1 from being cast to a huge index.
  return default_state_ >= 0 ? &states_[static_cast<size_t>(default_state_)] : nullptr;
}

// [SECTION] JSON reader

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view json_text,
                                                              std::string_view source) {
  const Json j = anim_detail::kAnimFields.Parse(json_text, source);
  const std::string head = std::string(source) + ": ";
  if (!j.is_object()) { Fail(head, "a controller must be an object, got " + Describe(j)); }
  for (const auto& item : j.items()) {
    const std::string& k = item.key();
    if (k != "name" && k != "clips" && k != "states" && k != "triggers" && k != "default") {
      Fail(head, "unknown key '" + k + "'");
    }
  }
  auto controller = std::make_shared<AnimatorController>();
  // Read before the rest so that errors from the building calls can already quote the controller's
  // name.
  if (const auto it = j.find("name"); it != j.end()) {
    controller->name = kAnimFields.String(*it, head + "'name'");
  }
  // The building calls name the controller; the file name goes in front.
  const auto at = [&](const std::string& where, auto&& fn) {
    // Catches the building call's error and raises it again with its place in front, e.g. "a.json:
    // clips[1]: controller 'hero': clip 'run' is listed twice".
    try {
      fn();
    } catch (const AnimError& e) { Fail(head + where, e.what()); }
  };

  const auto clips = j.find("clips");
  if (clips != j.end()) {
    kAnimFields.Array(*clips, head + "'clips'");
    for (size_t i = 0; i < clips->size(); ++i) {
      const std::string where = "clips[" + std::to_string(i) + "]: ";
      // Kept outside at(), because ReadClip already gets the full prefix and would otherwise have
      // it added twice.
      auto clip = anim_detail::ReadClip((*clips)[i], head + where);
      at(where, [&] { controller->AddClip(std::make_shared<const AnimationClip>(std::move(clip))); });
    }
  }
  // Comes after the clips, since each state must name one of them. States named after clips exist
  // by now, so this list is only needed for further ones.
  if (const auto states = j.find("states"); states != j.end()) {
    kAnimFields.Array(*states, head + "'states'");
    for (size_t i = 0; i < states->size(); ++i) {
      const Json& s = (*states)[i];
      const std::string where = head + "states[" + std::to_string(i) + "]: ";
      if (!s.is_object()) { Fail(where, "expected an object, got " + Describe(s)); }
      std::string state_name;
      std::string clip_name;
      float speed = 1.0F;
      for (const auto& item : s.items()) {
        const Json& v = item.value();
        if (item.key() == "name" || item.key() == "clip") {
          (item.key() == "name" ? state_name : clip_name) =
              kAnimFields.String(v, where + "'" + item.key() + "'");
        } else if (item.key() == "speed") {
          speed = kAnimFields.Float(v, where + "'speed'");
        } else {
          Fail(where, "unknown key '" + item.key() + "'");
        }
      }
      // The strings start empty, so one test covers both a missing key and an empty value.
      if (state_name.empty()) { Fail(where, "'name' is missing or empty"); }
      if (clip_name.empty()) { Fail(where, "'clip' is missing or empty"); }
      at("states[" + std::to_string(i) + "]: ", [&] { controller->AddState(state_name, clip_name, speed); });
    }
  }
  // Comes after both clips and states, so a trigger may start either an automatic state or a
  // listed one.
  if (const auto triggers = j.find("triggers"); triggers != j.end()) {
    if (!triggers->is_object()) {
      Fail(head, "'triggers': expected an object of trigger: state, got " + Describe(*triggers));
    }
    for (const auto& item : triggers->items()) {
      const std::string where = "triggers." + item.key() + ": ";
      if (!item.value().is_string()) {
        Fail(head + where, "expected a state name, got " + Describe(item.value()));
      }
      at(where, [&] { controller->AddTrigger(item.key(), item.value().get<std::string>()); });
    }
  }
  // Read last, when all states are known. Without this key the first state added stays the
  // default, which is the first clip's state if there are clips.
  if (const auto def = j.find("default"); def != j.end()) {
    if (!def->is_string()) { Fail(head, "'default': expected a state name, got " + Describe(*def)); }
    // No place is passed, as SetDefaultState's own message already says it concerns the default
    // state.
    at("", [&] { controller->SetDefaultState(def->get<std::string>()); });
  }
  return controller;
}

}  // namespace eng
