/*
 * Holds the non-template helpers: shuffle seeds, highlighting, angles, layer tests and re-rooting.
 * They keep no state here, though ShuffleSeed advances the engine's random stream.
 */
#include "common/utils/CommonFunctions.h"

#include <bit>
#include <cmath>

#include "engine/core/Compat.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace Brevant::Utils {

namespace detail {

uint64_t ShuffleSeed() {
  return static_cast<uint64_t>(static_cast<int>(engine::Random::value() * 1000000.f));
}

// Uses the double's raw bits, so clock readings a fraction of a second apart still give different
// seeds.
uint64_t ClockSeed() { return engine::BitCast<uint64_t>(engine::Time::realtimeSinceStartupAsDouble()); }

}  // namespace detail

namespace {
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

float Angle(engine::Vector3 a, engine::Vector3 b) {
  const float lengths = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (lengths < 1e-15f) return 0;
  const float dot = (a.x * b.x + a.y * b.y + a.z * b.z) / lengths;
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, hence the
  // clamp.
  return std::acos(std::clamp(dot, -1.f, 1.f)) * 57.29578f;
}
}  // namespace

std::string CommonFunctions::HighlightText(const std::string& str, const std::string& color) {
  return ReplaceAll(ReplaceAll(str, "[", "<color=" + color + ">"), "]", "</color>");
}

float CommonFunctions::GetAngle360(engine::Vector3 from, engine::Vector3 to) {
  const float angle = Angle(from, to);
  return Angle(to, {1, 0, 0}) > 90.f ? 360.f - angle : angle;
}

bool CommonFunctions::IsInLayerMask(const engine::GameObject* object, engine::LayerMask mask) {
  return object && engine::Layers::Contains(mask, object->layer());
}

int CommonFunctions::LayerMaskToLayer(engine::LayerMask layerMask) {
  if (layerMask == 0) {
    engine::Log::Error("Invalid LayerMask.");
    return 0;
  }
  return std::countr_zero(layerMask);
}

void CommonFunctions::SetRootThenDontDestroy(engine::GameObject* object) {
  if (!object) return;
  object->transform()->SetParent(nullptr);
  engine::GameObject::DontDestroyOnLoad(object);
}

}  // namespace Brevant::Utils
