// The layout of one won face: each part's position relative to the face at the end of the won play.
#pragma once
#include <string>

#include "common/services/JsonContract.h"
#include "common/utils/OrderedDictionary.h"
#include "engine/core/Math.h"

namespace game {

// Part name (FaceDetail::d_name) -> position; insertion order is kept (and written).
using DetailSaveTable = Brevant::Utils::OrderedDictionary<engine::Vector2>;

struct SaveInfo {
  DetailSaveTable detailSave;
};

}  // namespace game

template <>
struct Zeltor::Common::JsonContract<game::SaveInfo> {
  static constexpr std::string_view Name = "SaveInfo";
  static void Describe(Zeltor::Common::JsonMembers<game::SaveInfo>& m) {
    m.Field("detailSave", &game::SaveInfo::detailSave);
  }
};
