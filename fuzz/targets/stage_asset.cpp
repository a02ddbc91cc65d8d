// A stage asset (SetDetail with its FaceDetail parts) through the resources' real JSON loader, as the
// face lookup loads it.
#include "engine/resources/Resources.h"
#include "fuzz/FuzzSupport.h"
#include "game/GameDatabase.h"

using game::GameDatabase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Setup();
  fuzz::Assets().Add("SetDetail/Standard/Set_1.json", fuzz::Text(data, size));
  engine::Resources::UnloadAll();
  if (auto detail = GameDatabase::LoadSetDetail("s_1")) {
    for (const auto& part : detail->details) (void)engine::Resources::IsValidPath(part.spr.path);
    (void)engine::Resources::IsValidPath(detail->emptyFace.path);
  }
  return 0;
}
