// Tweens of UI objects on the engine's tween manager: scale, position (x, y or both), alpha
// and a generic float. Each tween targets its object (TweenManager::Kill(obj) stops them) and
// ends by itself when the object is gone or disposed.
#pragma once

#include "engine/tween/tween.h"
#include "engine/ui/ui_object.h"

namespace eng::ui {

tween::TweenPtr TweenScale(UIObject& obj, Vec2 to, float duration);
tween::TweenPtr TweenMove(UIObject& obj, Vec2 to, float duration);
tween::TweenPtr TweenMoveX(UIObject& obj, float to, float duration);
tween::TweenPtr TweenMoveY(UIObject& obj, float to, float duration);
tween::TweenPtr TweenFade(UIObject& obj, float to, float duration);
// A float from -> to handed to setter (not tied to an object).
tween::TweenPtr TweenFloat(float from, float to, float duration, tween::Tween::Setter setter);
// Stops every tween of obj; with complete they jump to their end and call back.
void KillTweens(UIObject& obj, bool complete = false);

}  // namespace eng::ui
