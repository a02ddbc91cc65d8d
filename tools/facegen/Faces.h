// Turns face descriptions (tools/content/faces/*.json) into the sprites, animation controllers
// and stage assets of the game, and renders the contact sheet from what was written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace facegen {

inline constexpr int kCanvasW = 1200, kCanvasH = 1300;
inline constexpr double kPixelsPerUnit = 100;

struct FaceSummary {
  std::string id;      // "s_7"
  std::string folder;  // "S07"
  std::string name;
  std::filesystem::path stage;  // the written stage asset
};

// Generates every face found in contentDir/faces into outDir; returns them in id order.
std::vector<FaceSummary> GenerateFaces(const std::filesystem::path& contentDir,
                                       const std::filesystem::path& outDir);
// All faces as designed, plus the first one as a player might have misplaced it.
void RenderContactSheet(const std::vector<FaceSummary>& faces, const std::filesystem::path& assetsDir,
                        const std::filesystem::path& file, double zoom = 1, int cols = 6);

}  // namespace facegen
