// Clip format reader, checks and sampling. A clip is checked whole when it is read, so
// sampling never meets a track without keys or keys out of order.
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/anim/anim_error.h"
#include "engine/anim/anim_json.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace eng {

namespace anim_detail {

// Turns JSON text into checked clips and writes their poses onto transforms. Parse and ParseList
// hand each clip object to ReadClip, which reads the tracks and keys, works out a length when none
// is given and ends with Validate. Error text starts from a context string that grows at each
// level and ends in ": ", so a failure says where it happened. SampleAt resolves each track's path
// from the root and Apply writes the value, with Find choosing the keys around t. Sampling repeats
// none of the checks, so a clip built in code needs Validate before it is played.
void RaiseAnimError(const std::string& text) { throw AnimError(text); }

void Fail(const std::string& context, const std::string& why) { throw AnimError(context + why); }

namespace {

// Turns a misspelt optional key such as "lop" into an error; otherwise the clip would load with
// the default and no sign of why.
void RejectUnknownKeys(const Json& j, std::initializer_list<std::string_view> known, const std::string& ctx) {
  for (const auto& item : j.items()) {
    if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
      Fail(ctx, "unknown key '" + item.key() + "'");
    }
  }
}

// Compares against TrackPropertyName so the JSON spellings live in one place. A new property must
// be added to this list as well as to that switch, or files cannot use it. On false, out is left
// untouched.
bool PropertyFromName(const std::string& name, TrackProperty& out) {
  for (TrackProperty p : {TrackProperty::Position, TrackProperty::EulerAngles, TrackProperty::Rotation,
                          TrackProperty::Scale, TrackProperty::Active}) {
    if (name == TrackPropertyName(p)) {
      out = p;
      return true;
    }
  }
  return false;
}

// Packs every kind of value into one vec4. The active flag becomes 1 or 0 in x, and three-number
// values leave w at 0.
glm::vec4 ReadValue(const Json& v, TrackProperty property, const std::string& ctx) {
  if (property == TrackProperty::Active) {
    return glm::vec4(kAnimFields.Bool(v, ctx + "'value'") ? 1.0F : 0.0F, 0, 0, 0);
  }
  const size_t want = property == TrackProperty::Rotation ? 4 : 3;
  glm::vec4 out{0.0F};
  kAnimFields.Floats(v, ctx + "'value'", &out[0], want);
  if (property == TrackProperty::Rotation) {
    // Stored rotations have unit length, e.g. [0, 0, 0, 2] becomes [0, 0, 0, 1]. The check comes
    // first because a length near zero would ruin the division.
    const float len = glm::length(out);
    if (len < 1e-6F) { Fail(ctx, "'value': a rotation quaternion must not be zero"); }
    out /= len;
  }
  return out;
}

AnimationTrack ReadTrack(const Json& j, const std::string& ctx) {
  if (!j.is_object()) { Fail(ctx, "expected an object, got " + Describe(j)); }
  RejectUnknownKeys(j, {"path", "property", "keys"}, ctx);
  AnimationTrack track;
  if (const auto it = j.find("path"); it != j.end()) { track.path = kAnimFields.String(*it, ctx + "'path'"); }
  // The property is settled before the keys, because it decides how ReadValue reads each of them.
  const auto prop = j.find("property");
  if (prop == j.end()) { Fail(ctx, "'property' is missing"); }
  const std::string prop_name = kAnimFields.String(*prop, ctx + "'property'");
  if (!PropertyFromName(prop_name, track.property)) {
    Fail(ctx, "unknown property '" + prop_name + "' (position, eulerAngles, rotation, scale or active)");
  }
  // Cuts the closing ": " off ctx to slip the track's path and property in before it: "tracks[0]:
  // " becomes "tracks[0] ('body' position): ".
  const std::string track_ctx = ctx.substr(0, ctx.size() - 2) + " ('" + track.path + "' " + prop_name + "): ";
  const auto keys = j.find("keys");
  if (keys == j.end()) { Fail(track_ctx, "'keys' is missing"); }
  kAnimFields.Array(*keys, track_ctx + "'keys'");
  for (size_t i = 0; i < keys->size(); ++i) {
    const Json& k = (*keys)[i];
    const std::string key_ctx = track_ctx + "keys[" + std::to_string(i) + "]: ";
    if (!k.is_object()) { Fail(key_ctx, "expected an object with 'time' and 'value', got " + Describe(k)); }
    RejectUnknownKeys(k, {"time", "value"}, key_ctx);
    const auto t = k.find("time");
    const auto v = k.find("value");
    if (t == k.end()) { Fail(key_ctx, "'time' is missing"); }
    if (v == k.end()) { Fail(key_ctx, "'value' is missing"); }
    Keyframe key;
    key.time = kAnimFields.Float(*t, key_ctx + "'time'");
    key.value = ReadValue(*v, track.property, key_ctx);
    track.keys.push_back(key);
  }
  return track;
}

}  // namespace

AnimationClip ReadClip(const Json& j, const std::string& context) {
  if (!j.is_object()) { Fail(context, "a clip must be an object, got " + Describe(j)); }
  const auto name = j.find("name");
  if (name == j.end()) { Fail(context, "clip: 'name' is missing"); }
  AnimationClip clip;
  clip.name = kAnimFields.String(*name, context + "clip: 'name'");
  if (clip.name.empty()) { Fail(context, "clip: 'name' is empty"); }
  const std::string ctx = context + "clip '" + clip.name + "': ";
  RejectUnknownKeys(j, {"name", "length", "loop", "tracks"}, ctx);

  // Tells a written length of 0 from a missing one. With "length": 0 a key at 1 second is an
  // error; without the key the length would grow to 1.
  bool has_length = false;
  if (const auto it = j.find("length"); it != j.end()) {
    clip.length = kAnimFields.Float(*it, ctx + "'length'");
    if (clip.length < 0.0F) { Fail(ctx, "'length' " + it->dump() + " is negative"); }
    has_length = true;
  }
  if (const auto it = j.find("loop"); it != j.end()) { clip.loop = kAnimFields.Bool(*it, ctx + "'loop'"); }
  if (const auto it = j.find("tracks"); it != j.end()) {
    kAnimFields.Array(*it, ctx + "'tracks'");
    for (size_t i = 0; i < it->size(); ++i) {
      clip.tracks.push_back(ReadTrack((*it)[i], ctx + "tracks[" + std::to_string(i) + "]: "));
    }
  }
  if (!has_length) {
    // The latest key of any track; keys out of order are reported by Validate, not here.
    for (const auto& t : clip.tracks) {
      // Keys at 0, 0.5 and 2 give a length of 2; a clip without tracks keeps length 0.
      for (const auto& k : t.keys) { clip.length = std::max(clip.length, k.time); }
    }
  }
  // Validate adds its own ": " after the source, so the two closing characters of context are
  // dropped here. Any non-empty context must therefore end in ": ".
  clip.Validate(context.empty() ? std::string_view{}
                                : std::string_view(context).substr(0, context.size() - 2));
  return clip;
}

}  // namespace anim_detail

using anim_detail::Fail;

std::string_view TrackPropertyName(TrackProperty property) {
  switch (property) {
    case TrackProperty::Position:
      return "position";
    case TrackProperty::EulerAngles:
      return "eulerAngles";
    case TrackProperty::Rotation:
      return "rotation";
    case TrackProperty::Scale:
      return "scale";
    case TrackProperty::Active:
      return "active";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new property is not handled.
  return "?";
}

// [SECTION] checks

void AnimationClip::Validate(std::string_view source) const {
  const std::string head = source.empty() ? std::string() : std::string(source) + ": ";
  if (name.empty()) { Fail(head, "clip: 'name' is empty"); }
  const std::string ctx = head + "clip '" + name + "': ";
  // The finite test is needed besides the sign test, since NaN < 0 is false and would pass.
  if (!std::isfinite(length) || length < 0.0F) { Fail(ctx, "'length' must be a number of seconds >= 0"); }
  for (size_t i = 0; i < tracks.size(); ++i) {
    const AnimationTrack& t = tracks[i];
    const std::string track_ctx = ctx + "tracks[" + std::to_string(i) + "] ('" + t.path + "' " +
                                  std::string(TrackPropertyName(t.property)) + "): ";
    if (t.keys.empty()) { Fail(track_ctx, "a track needs at least one key"); }
    for (size_t k = 0; k < t.keys.size(); ++k) {
      const float time = t.keys[k].time;
      const std::string key_ctx = track_ctx + "keys[" + std::to_string(k) + "]: ";
      if (!std::isfinite(time) || time < 0.0F) { Fail(key_ctx, "'time' must be a number of seconds >= 0"); }
      // Equal times are refused too: Find divides by the gap between neighbouring keys and
      // searches them as a sorted list.
      if (k > 0 && time <= t.keys[k - 1].time) {
        Fail(key_ctx, "'time' " + std::to_string(time) + " is not after the previous key's " +
                          std::to_string(t.keys[k - 1].time));
      }
      // A key exactly at the end is allowed; the small margin keeps rounding from rejecting it.
      if (time > length + 1e-6F) {
        Fail(key_ctx,
             "'time' " + std::to_string(time) + " is beyond the clip's length " + std::to_string(length));
      }
    }
    // One value per property and object: two rotation tracks would fight over the same pose.
    const auto rotation_like = [](TrackProperty p) {
      return p == TrackProperty::EulerAngles || p == TrackProperty::Rotation;
    };
    // Looks only at earlier tracks, so each clashing pair is met once and the later track is the
    // one reported. Position and scale on one path may stand together, but eulerAngles and
    // rotation may not.
    for (size_t j = 0; j < i; ++j) {
      const AnimationTrack& o = tracks[j];
      if (o.path != t.path) { continue; }
      if (o.property == t.property || (rotation_like(o.property) && rotation_like(t.property))) {
        Fail(track_ctx, "repeats tracks[" + std::to_string(j) + "] on the same object");
      }
    }
  }
}

AnimationClip AnimationClip::Parse(std::string_view json_text, std::string_view source) {
  const auto j = anim_detail::kAnimFields.Parse(json_text, source);
  return anim_detail::ReadClip(j, std::string(source) + ": ");
}

std::vector<AnimationClipPtr> AnimationClip::ParseList(std::string_view json_text, std::string_view source) {
  const auto j = anim_detail::kAnimFields.Parse(json_text, source);
  const std::string head = std::string(source) + ": ";
  const anim_detail::Json* list = &j;
  std::string prefix;
  // In the object form "clips" is the sole key allowed, and it becomes part of the error prefix:
  // "clips[2]: " instead of the plain array's "[2]: ".
  if (j.is_object()) {
    const auto it = j.find("clips");
    if (it == j.end()) { Fail(head, "'clips' is missing"); }
    for (const auto& item : j.items()) {
      if (item.key() != "clips") { Fail(head, "unknown key '" + item.key() + "'"); }
    }
    // Points into j, which must stay alive while the list is read.
    list = &*it;
    prefix = "clips";
  }
  if (!list->is_array()) { Fail(head, "expected an array of clips, got " + anim_detail::Describe(*list)); }
  std::vector<AnimationClipPtr> out;
  for (size_t i = 0; i < list->size(); ++i) {
    auto clip = anim_detail::ReadClip((*list)[i], head + prefix + "[" + std::to_string(i) + "]: ");
    // Names must be unique within the list. The test runs before the move below, while clip.name
    // is still filled.
    for (const auto& other : out) {
      if (other->name == clip.name) { Fail(head, "clip '" + clip.name + "' is listed twice"); }
    }
    out.push_back(std::make_shared<const AnimationClip>(std::move(clip)));
  }
  return out;
}

// [SECTION] sampling

namespace {

// The keys around t and the blend between them; a == b outside the keyed range.
struct Segment {
  // Both pointers refer to the track's own key vector, so a Segment is good only while that vector
  // is unchanged.
  const Keyframe* a;
  const Keyframe* b;
  float u;
};

// Needs at least one key, as front() is read even when the search finds nothing. upper_bound gives
// the first key later than t, so a t exactly on a key makes that key a with u = 0. With keys at 0,
// 1 and 3, t = 1.5 gives a at 1, b at 3 and u = 0.5 / 2 = 0.25.
Segment Find(const std::vector<Keyframe>& keys, float t) {
  const auto it =
      std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  if (it == keys.begin()) { return {&keys.front(), &keys.front(), 0.0F}; }
  if (it == keys.end()) { return {&keys.back(), &keys.back(), 0.0F}; }
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  // The divisor is above zero because key times strictly increase.
  return {&a, &b, (t - a.time) / (b.time - a.time)};
}

}  // namespace

glm::vec3 AnimationTrack::SampleVec3(float t) const {
  const Segment s = Find(keys, t);
  return glm::mix(glm::vec3(s.a->value), glm::vec3(s.b->value), s.u);
}

glm::quat AnimationTrack::SampleRotation(float t) const {
  // Angles are blended one by one before the conversion, so they do not take the short way round:
  // from 350 to 10 degrees the halfway value is 180, not 0. A rotation track suits such turns
  // better.
  if (property == TrackProperty::EulerAngles) { return EulerToQuat(SampleVec3(t)); }
  const Segment s = Find(keys, t);
  // The quaternion is built with w first, while the key stores x, y, z, w.
  const glm::quat a(s.a->value.w, s.a->value.x, s.a->value.y, s.a->value.z);
  const glm::quat b(s.b->value.w, s.b->value.x, s.b->value.y, s.b->value.z);
  // Normalized again because the blend can drift slightly from unit length.
  return glm::normalize(glm::slerp(a, b, s.u));
}

// Reads only the earlier key and ignores u, so the flag changes exactly at a key's time and never
// between keys.
bool AnimationTrack::SampleActive(float t) const { return Find(keys, t).a->value.x != 0.0F; }

void AnimationTrack::Apply(Transform& target, float t) const {
  switch (property) {
    case TrackProperty::Position:
      target.SetLocalPosition(SampleVec3(t));
      break;
    case TrackProperty::EulerAngles:
    case TrackProperty::Rotation:
      target.SetLocalRotation(SampleRotation(t));
      break;
    case TrackProperty::Scale:
      target.SetLocalScale(SampleVec3(t));
      break;
    case TrackProperty::Active: {
      const bool active = SampleActive(t);
      GameObject* obj = target.gameObject();
      // SetActive is called only on a change, not on each sample that repeats the same flag.
      if (obj != nullptr && obj->activeSelf() != active) { obj->SetActive(active); }
      break;
    }
  }
}

void AnimationClip::SampleAt(Transform& root, float t) const {
  for (const auto& track : tracks) {
    // The path is looked up on every call and no child pointer is kept, so children may be added,
    // removed or renamed between samples.
    Transform* target = track.path.empty() ? &root : root.Find(track.path);
    if (target != nullptr) { track.Apply(*target, t); }
  }
}

}  // namespace eng
