/*
 * Translates between 32 layer numbers and their names through one table, which starts with the
 * built-in names and returns to them on reset.
 */
#include "engine/render/Layers.h"

#include <array>

#include "engine/core/Statics.h"

namespace engine {
namespace {
std::array<std::string, 32> Builtin() {
  std::array<std::string, 32> n{};
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = Builtin();
  return names;
}
}  // namespace

FACEDROP_ON_RESET(Layers) { Names() = Builtin(); }

int Layers::NameToLayer(std::string_view name) {
  // Unnamed layers hold an empty string, so an empty name would otherwise match one, layer 3 in
  // the built-in table.
  if (name.empty()) return -1;
  auto& n = Names();
  // If two layers share a name, the lower number wins.
  for (int i = 0; i < 32; ++i)
    if (n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) return;
  Names()[static_cast<size_t>(layer)] = std::move(name);
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  // An unknown name gives -1, whose mask is 0. "Water" and "UI" give 16 | 32 = 48.
  for (auto n : names) m |= MaskOf(NameToLayer(n));
  return m;
}

}  // namespace engine
