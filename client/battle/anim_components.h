// The animation components as prefabs create them: they read their clips (or controller) by
// resource path from the client's asset roots when their properties are read.
//   Animation: "clips": ["Anims/x.anim", ...], "clip": name of the default clip (the first
//              clip when absent, "" for none), "playAutomatically" (default true), "speed".
//   Animator:  "controller": "Anims/x.controller", "speed".
#pragma once

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"

namespace game {

class PrefabAnimation : public eng::Animation {
 public:
  void ReadProperties(const eng::PropertyReader& props) override;
};

class PrefabAnimator : public eng::Animator {
 public:
  void ReadProperties(const eng::PropertyReader& props) override;
};

}  // namespace game
