// UI tweens: each runs 0..1 and interpolates between the value at start and the target, so
// overshooting eases (back-out) overshoot the object's value as well.
#include "engine/ui/ui_tweens.h"

#include <utility>

#include "engine/tween/tween_manager.h"

namespace eng::ui {

namespace {

// The tween itself runs 0 to 1 and apply turns that into a property. The disposed check covers an
// object that is still referenced after Dispose; the lifetime covers one that has been freed. An
// object not owned by a shared_ptr gets no lifetime and must outlive its tween.
tween::TweenPtr Start(UIObject& obj, float duration, std::function<void(float)> apply) {
  UIObject* raw = &obj;
  auto t = std::make_shared<tween::Tween>(0.0F, 1.0F, duration, [raw, apply = std::move(apply)](float k) {
    if (!raw->isDisposed()) { apply(k); }
  });
  // KillTweens finds the tween by this same address.
  t->SetTarget(raw);
  if (auto self = obj.weak_from_this(); !self.expired()) { t->SetLifetime(self); }
  return tween::TweenManager::Current().Add(t);
}

// k isn't clamped, which lets an overshoot through: from 0 to 100, k = 1.1 gives 110.
float Lerp(float a, float b, float k) { return a + (b - a) * k; }

}  // namespace

tween::TweenPtr TweenScale(UIObject& obj, Vec2 to, float duration) {
  // The start value is read at the call, not at the first step, so changes made to the object in
  // between are overwritten.
  const Vec2 from{obj.scaleX(), obj.scaleY()};
  UIObject* raw = &obj;
  return Start(obj, duration,
               [raw, from, to](float k) { raw->SetScale(Lerp(from.x, to.x, k), Lerp(from.y, to.y, k)); });
}

tween::TweenPtr TweenMove(UIObject& obj, Vec2 to, float duration) {
  const Vec2 from = obj.xy();
  UIObject* raw = &obj;
  return Start(obj, duration,
               [raw, from, to](float k) { raw->SetXY(Lerp(from.x, to.x, k), Lerp(from.y, to.y, k)); });
}

tween::TweenPtr TweenMoveX(UIObject& obj, float to, float duration) {
  const float from = obj.x();
  UIObject* raw = &obj;
  // Only x is written, so this can run beside TweenMoveY on the same object without either undoing
  // the other.
  return Start(obj, duration, [raw, from, to](float k) { raw->SetX(Lerp(from, to, k)); });
}

tween::TweenPtr TweenMoveY(UIObject& obj, float to, float duration) {
  const float from = obj.y();
  UIObject* raw = &obj;
  return Start(obj, duration, [raw, from, to](float k) { raw->SetY(Lerp(from, to, k)); });
}

tween::TweenPtr TweenFade(UIObject& obj, float to, float duration) {
  const float from = obj.alpha();
  UIObject* raw = &obj;
  return Start(obj, duration, [raw, from, to](float k) { raw->SetAlpha(Lerp(from, to, k)); });
}

// No target is set here, so KillTweens on an object doesn't reach it through one; whatever setter
// captures must stay valid while the tween runs.
tween::TweenPtr TweenFloat(float from, float to, float duration, tween::Tween::Setter setter) {
  return tween::TweenManager::Current().To(from, to, duration, std::move(setter));
}

void KillTweens(UIObject& obj, bool complete) { tween::TweenManager::Current().Kill(&obj, complete); }

}  // namespace eng::ui
