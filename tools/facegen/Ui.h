// Interface art (backgrounds, buttons, badges, icons, bars, toggles, ad sandbox frames) described
// in tools/content/ui/ui.json.
#pragma once

#include <filesystem>

namespace facegen {

// Writes every sprite of contentDir/ui/ui.json under outDir; returns how many.
int GenerateUi(const std::filesystem::path& contentDir, const std::filesystem::path& outDir);
// Every interface sprite on one checkerboard page, for review.
void RenderUiSheet(const std::filesystem::path& contentDir, const std::filesystem::path& assetsDir,
                   const std::filesystem::path& file);

}  // namespace facegen
