// Resource kinds: each kind fixes the folder and extension of its load path and the class of
// load message that reads it (see ResLoadHelper). Values are stable: scripts and data use them.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class ResLoadType : int32_t {
  UI = 0,
  UI_Gun = 1,
  UI_Bullet = 2,
  UI_Net = 3,
  Effect = 4,
  Anim = 5,
  Bullets = 6,
  Player = 7,
  Enemies = 8,
  Weapons = 9,
  Scene = 10,
  Fish = 11,
  Camera = 12,
  Texture = 13,
  Config = 14,
  Shader = 15,
  Audio = 16,
  BinSync = 17,
  AB = 18,
};

// "UI", "Effect", ...; "ResLoadType(?)" for a value outside the list.
std::string_view ResLoadTypeName(ResLoadType type);

}  // namespace game
