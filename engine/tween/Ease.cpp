/*
 * Maps progress from 0 to 1 onto easing curves and converts Ease values to and from their names.
 * Evaluate pins both ends and passes only values strictly between them to Curve, whose cases use
 * closed formulas or the small power and bounce helpers. The enum value is the index into kNames,
 * so the order of that table must match the order of Ease.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;  // the customary 10 % overshoot
constexpr double kBackInOut = kBack * 1.525;

double Pow(double t, int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= t;
  return r;
}
double In(double t, int n) { return Pow(t, n); }
// In turned around both axes: for n = 2 and t = 0.5, In gives 0.25 and Out gives 0.75.
double Out(double t, int n) { return 1 - Pow(1 - t, n); }
double InOut(double t, int n) { return t < 0.5 ? Pow(2, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2; }

// Four arcs of one parabola, each shifted to its own low point. The first reaches 1 at t = 1/2.75;
// the second drops to 0.75 at t = 1.5/2.75 and is back at 1 at t = 2/2.75, where the third takes
// over.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// Open interval only: the ends are pinned by Evaluate, which is what keeps Expo and Elastic exact.
double Curve(Ease ease, double t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return In(t, 2);
    case Ease::OutQuad:
      return Out(t, 2);
    case Ease::InOutQuad:
      return InOut(t, 2);
    case Ease::InCubic:
      return In(t, 3);
    case Ease::OutCubic:
      return Out(t, 3);
    case Ease::InOutCubic:
      return InOut(t, 3);
    case Ease::InQuart:
      return In(t, 4);
    case Ease::OutQuart:
      return Out(t, 4);
    case Ease::InOutQuart:
      return InOut(t, 4);
    case Ease::InQuint:
      return In(t, 5);
    case Ease::OutQuint:
      return Out(t, 5);
    case Ease::InOutQuint:
      return InOut(t, 5);
    case Ease::InExpo:
      // Tends to 2^-10, about 0.001, as t nears 0, so without the pinned end a tween would start
      // slightly off.
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5 ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - Pow(-2 * t + 2, 2)) + 1) / 2;
    case Ease::InBack:
      // Leaves the range 0 to 1: at t = 0.5 this is about 0.338 - 0.425 = -0.088, so callers must
      // accept values outside it.
      return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack:
      return 1 + (kBack + 1) * Pow(t - 1, 3) + kBack * Pow(t - 1, 2);
    case Ease::InOutBack:
      return t < 0.5 ? (Pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                     : (Pow(2 * t - 2, 2) * ((kBackInOut + 1) * (2 * t - 2) + kBackInOut) + 2) / 2;
    case Ease::InElastic:
      // At t = 1 the sine's argument is -0.75 * 2π/3 = -π/2, which brings the curve to 1.
      return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75) * (2 * kPi / 3));
    case Ease::OutElastic:
      return std::exp2(-10 * t) * std::sin((10 * t - 0.75) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic: {
      // Both halves share this wave. At t = 0.5 it is sin(-π/2) = -1, so both give 0.5 and join
      // without a jump.
      const double s = std::sin((20 * t - 11.125) * (2 * kPi / 4.5));
      return t < 0.5 ? -(std::exp2(20 * t - 10) * s) / 2 : (std::exp2(-20 * t + 10) * s) / 2 + 1;
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half runs the full bounce at double speed and half height, meeting at 0.5.
      return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  return t;  // out-of-range enum value: behave as Linear rather than read garbage
}

// clang-format off
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};
// clang-format on

}  // namespace

// Clamps for every ease, so t = 1.3 gives 1 even for Linear.
float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  if (t >= 1) return 1;
  return static_cast<float>(Curve(ease, t));
}

std::string_view EaseName(Ease ease) {
  // A negative enum value becomes a very large index here and fails the bound check too.
  const auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

// The match is exact, including case: "outquad" finds nothing.
std::optional<Ease> ParseEase(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

// For callers that need some ease in any case; an unknown name, including an empty one, logs a
// warning and yields the fallback.
Ease ParseEase(std::string_view name, Ease fallback) {
  if (auto e = ParseEase(name)) return *e;
  Log::Warningf("Unknown ease \"{}\", using {}", name, EaseName(fallback));
  return fallback;
}

}  // namespace engine
