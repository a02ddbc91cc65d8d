// Easing curves of the tween engine: the named curves that tweens and layouts refer to, evaluated on
// normalised time. Every curve maps 0 to exactly 0 and 1 to exactly 1 (overshooting curves such as
// Back and Elastic leave 0..1 only in between), so a tween always lands exactly on its end points.
// Depends on nothing but the log (for names that do not parse).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// One family per line.
// clang-format off
enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on

// Number of curves; every value below it is a valid Ease.
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The curve's value at t; t is clamped to 0..1, and 0 and 1 map to exactly 0 and 1.
[[nodiscard]] float Evaluate(Ease ease, float t);

// The curve's name as written in layouts ("OutBack", "Linear").
[[nodiscard]] std::string_view EaseName(Ease ease);

// The curve named `name` (exact, case-sensitive match of EaseName), or none.
[[nodiscard]] std::optional<Ease> ParseEase(std::string_view name);

// The curve named `name`; an unknown name logs a warning and gives `fallback`.
[[nodiscard]] Ease ParseEase(std::string_view name, Ease fallback);

}  // namespace engine
