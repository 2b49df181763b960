// Easing curves for tweens and UI transitions: a normalised time t in [0, 1] maps to a
// progress value that starts at 0 and ends at 1 (back and elastic curves leave [0, 1] between).
#pragma once

#include <optional>
#include <string_view>

namespace eng::tween {

enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  SineIn,
  SineOut,
  SineInOut,
  ExpoIn,
  ExpoOut,
  ExpoInOut,
  BackIn,
  BackOut,
  BackInOut,
  ElasticOut,
  BounceOut,
};

// t is clamped to [0, 1]; Evaluate(e, 0) == 0 and Evaluate(e, 1) == 1 for every curve.
float Evaluate(Ease ease, float t);
// Names as written in UI package descriptions: "linear", "quadIn", "backOut", ...
// (case-insensitive); nullopt for an unknown name.
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace eng::tween
