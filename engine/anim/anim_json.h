// Internal to engine/anim: the JSON readers the clip and controller formats share. Include only
// from .cpp files (it pulls in the JSON library). Every reader throws AnimError whose text
// starts with the given context ("player.anim: clip 'up2': ").
#pragma once

#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/core/json_fields.h"

namespace eng::anim_detail {

using Json = json::Json;
using json::Describe;

[[noreturn]] void Fail(const std::string& context, const std::string& why);
// Throws AnimError(text); the field reader below reports through it.
[[noreturn]] void RaiseAnimError(const std::string& text);
// Typed reads and the parse ("<source>: malformed JSON: <why>") of the clip and controller formats.
inline constexpr json::FieldReader kAnimFields{&RaiseAnimError};

// Reads one clip object; context is the text before "clip '<name>': " in errors.
AnimationClip ReadClip(const Json& j, const std::string& context);

}  // namespace eng::anim_detail
