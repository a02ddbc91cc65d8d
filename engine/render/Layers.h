// Render layers: 32 numbered layers with names, and masks of them (camera culling masks, the UI hit
// test). The engine names only its own: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
// 5 "UI" (every UI object's default). A game names the layers it uses at start-up (SetName).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = uint32_t;

class Layers {
 public:
  static constexpr int Default = 0;
  static constexpr int UI = 5;
  static constexpr LayerMask Everything = 0xFFFFFFFFu;
  static constexpr LayerMask Nothing = 0;

  // Layer number of a name, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  // Name of a layer, or "" when it has none (or is out of 0..31).
  static std::string LayerToName(int layer);
  // Names a layer (0..31); an empty name clears it. Reset to the built-in names with the process state.
  static void SetName(int layer, std::string name);
  // Mask of the named layers; unknown names are skipped.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask MaskOf(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
  static constexpr bool Contains(LayerMask mask, int layer) { return (mask & MaskOf(layer)) != 0; }
};

}  // namespace engine
