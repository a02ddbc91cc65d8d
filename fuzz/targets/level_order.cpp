// The remote value "level_order" as start-up reads it (falling back to the built-in DefaultConfig), then
// the face lookup every screen makes through the resulting map: a mapped id must never name a path
// outside the stage assets.
#include <cstdio>
#include <cstdlib>

#include "engine/resources/Resources.h"
#include "fuzz/FuzzSupport.h"
#include "game/GameDatabase.h"
#include "shell/MainController.h"

using game::GameDatabase;
using shell::MainController;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  fuzz::CopyRealAsset("DefaultConfig.json");
  for (int i = 1; i <= 20; ++i) fuzz::CopyRealAsset("SetDetail/Standard/Set_" + std::to_string(i) + ".json");
  for (int i = 1; i <= 10; ++i) fuzz::CopyRealAsset("SetDetail/Challenge/Set_" + std::to_string(i) + ".json");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameDatabase::LevelRMCF = MainController::ReadLevelOrder(fuzz::Text(data, size));
  size_t looked = 0;
  for (const auto& [slot, face] : GameDatabase::LevelRMCF) {
    if (const auto path = GameDatabase::ResourcePath(face);
        path && (!engine::Resources::IsValidPath(*path) || path->rfind("SetDetail/", 0) != 0)) {
      std::fprintf(stderr, "level order maps '%s' to the path '%s'\n", slot.c_str(), path->c_str());
      std::abort();
    }
    (void)GameDatabase::GetRealFace(slot);
    if (++looked == 64) break;  // enough to reach every kind of entry; keeps huge maps fast
  }
  GameDatabase::LevelRMCF.clear();
  engine::Resources::UnloadAll();  // failed lookups are remembered per path; keep memory flat
  return 0;
}
