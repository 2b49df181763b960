// Internal to engine/anim: the JSON readers the clip and controller formats share. Include only
// from .cpp files (it pulls in the JSON library). Every reader throws AnimError whose text
// starts with the given context ("player.anim: clip 'up2': ").
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_clip.h"

namespace eng::anim_detail {

using Json = nlohmann::ordered_json;

// Parses text; a syntax error becomes "<source>: malformed JSON: <why>".
Json ParseJson(std::string_view text, std::string_view source);

// "string", "array of 2", "2.5": what was found, for error texts.
std::string Describe(const Json& v);

[[noreturn]] void Fail(const std::string& context, const std::string& why);

// Reads one clip object; context is the text before "clip '<name>': " in errors.
AnimationClip ReadClip(const Json& j, const std::string& context);

}  // namespace eng::anim_detail
