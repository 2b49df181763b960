// Easing formulas. Each curve is written for t in [0, 1]; the in-out forms join the in curve
// on the first half to the out curve on the second.
#include "engine/tween/ease.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace eng::tween {

namespace {

// Sets how far the back curves overshoot: BackIn falls to about -0.1 near t = 0.42 before it
// climbs to 1.
constexpr float kBack = 1.70158F;
constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas of equal curvature. Since n = d * d, neighbouring arcs meet at exactly 1: at t =
// 1/d the first gives n/d² = 1 and the second 0.25 + 0.75 = 1. The tests check upper bounds only,
// so their order matters.
float BounceOut(float t) {
  constexpr float n = 7.5625F;
  constexpr float d = 2.75F;
  if (t < 1.0F / d) { return n * t * t; }
  if (t < 2.0F / d) {
    t -= 1.5F / d;
    return n * t * t + 0.75F;
  }
  if (t < 2.5F / d) {
    t -= 2.25F / d;
    return n * t * t + 0.9375F;
  }
  t -= 2.625F / d;
  return n * t * t + 0.984375F;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  // Both ends return before any formula runs, because some curves miss them: ExpoIn at 0 would
  // give 2^-10, about 0.001. Written as t <= 0, the test would let NaN through.
  if (!(t > 0.0F)) {
    return 0.0F;  // NaN lands here too
  }
  if (t >= 1.0F) { return 1.0F; }
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::QuadIn:
      return t * t;
    case Ease::QuadOut:
      return t * (2.0F - t);
    case Ease::QuadInOut:
      return t < 0.5F ? 2.0F * t * t : 1.0F - 2.0F * (1.0F - t) * (1.0F - t);
    case Ease::CubicIn:
      return t * t * t;
    case Ease::CubicOut: {
      const float u = 1.0F - t;
      return 1.0F - u * u * u;
    }
    case Ease::CubicInOut: {
      if (t < 0.5F) { return 4.0F * t * t * t; }
      const float u = 1.0F - t;
      return 1.0F - 4.0F * u * u * u;
    }
    case Ease::SineIn:
      return 1.0F - std::cos(t * kPi * 0.5F);
    case Ease::SineOut:
      return std::sin(t * kPi * 0.5F);
    case Ease::SineInOut:
      return 0.5F * (1.0F - std::cos(t * kPi));
    case Ease::ExpoIn:
      return std::pow(2.0F, 10.0F * (t - 1.0F));
    case Ease::ExpoOut:
      return 1.0F - std::pow(2.0F, -10.0F * t);
    case Ease::ExpoInOut:
      // Each half is a full curve at double speed and half height: t = 0.75 gives 0.5 + 0.5 *
      // ExpoOut(0.5), about 0.984.
      return t < 0.5F ? 0.5F * Evaluate(Ease::ExpoIn, 2.0F * t)
                      : 0.5F + 0.5F * Evaluate(Ease::ExpoOut, 2.0F * t - 1.0F);
    case Ease::BackIn:
      return t * t * ((kBack + 1.0F) * t - kBack);
    case Ease::BackOut: {
      // u runs from -1 to 0, which makes this BackIn mirrored: 1 - BackIn(1 - t).
      const float u = t - 1.0F;
      return u * u * ((kBack + 1.0F) * u + kBack) + 1.0F;
    }
    case Ease::BackInOut:
      return t < 0.5F ? 0.5F * Evaluate(Ease::BackIn, 2.0F * t)
                      : 0.5F + 0.5F * Evaluate(Ease::BackOut, 2.0F * t - 1.0F);
    case Ease::ElasticOut: {
      constexpr float p = 0.3F;
      // The quarter-period shift puts the sine at -1 for t = 0, cancelling the 1; the power then
      // damps the swings around 1.
      return std::pow(2.0F, -10.0F * t) * std::sin((t - p / 4.0F) * (2.0F * kPi) / p) + 1.0F;
    }
    case Ease::BounceOut:
      return BounceOut(t);
  }
  return t;
}

std::optional<Ease> ParseEase(std::string_view name) {
  // Keys must be lower case without separators, the form the input is reduced to. Spare array
  // slots would hold empty names, which an empty input would match.
  static const std::array<std::pair<std::string_view, Ease>, 18> kNames{{
      {"linear", Ease::Linear},
      {"quadin", Ease::QuadIn},
      {"quadout", Ease::QuadOut},
      {"quadinout", Ease::QuadInOut},
      {"cubicin", Ease::CubicIn},
      {"cubicout", Ease::CubicOut},
      {"cubicinout", Ease::CubicInOut},
      {"sinein", Ease::SineIn},
      {"sineout", Ease::SineOut},
      {"sineinout", Ease::SineInOut},
      {"expoin", Ease::ExpoIn},
      {"expoout", Ease::ExpoOut},
      {"expoinout", Ease::ExpoInOut},
      {"backin", Ease::BackIn},
      {"backout", Ease::BackOut},
      {"backinout", Ease::BackInOut},
      {"elasticout", Ease::ElasticOut},
      {"bounceout", Ease::BounceOut},
  }};
  std::string lower;
  for (char c : name) {
    if (c == '.' || c == '_' || c == '-' || c == ' ') {
      continue;  // "Quad.Out" and "quad_out" read the same
    }
    // std::tolower is undefined for negative values other than EOF, hence the unsigned cast.
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  for (const auto& [n, e] : kNames) {
    if (n == lower) { return e; }
  }
  return std::nullopt;
}

}  // namespace eng::tween
