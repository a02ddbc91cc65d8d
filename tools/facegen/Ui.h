// Interface art (backgrounds, buttons, badges, icons, bars, toggles, ad sandbox frames) described
// in tools/content/ui/ui.json.
#pragma once

#include <filesystem>

namespace facegen {

// Writes every sprite of contentDir/ui/ui.json under outDir; returns how many.
int GenerateUi(const std::filesystem::path& contentDir, const std::filesystem::path& outDir);

}  // namespace facegen
