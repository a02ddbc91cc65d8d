// The player's progress as one document: named counters and flags, and the layouts of won faces.
// Stored as JSON under the settings key "UserData":
//   {"version":6,"Own":{"Sound":1,"Haptic":1,...},"StageSaveInfo":{"s_1":{"detailSave":{"Eyes":{"x":0,"y":0.7}}}}}
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/services/JsonContract.h"
#include "common/utils/OrderedDictionary.h"
#include "game/SaveInfo.h"

namespace game {

// Key -> value; insertion order is kept (and written).
using OwnTable = Brevant::Utils::OrderedDictionary<int32_t>;
// Asset face id -> layout of that face as last won.
using StageSaveTable = Brevant::Utils::OrderedDictionary<SaveInfo>;

struct UserData {
  int32_t version = 0;           // format version, kept as read; 6 for a document created here
  OwnTable Own;                  // counters and flags
  StageSaveTable StageSaveInfo;  // won layouts by asset face id
};

// What reading a stored document left out or changed.
struct UserDataIssues {
  std::vector<std::string> dropped;  // members that could not be read ("Own.Session must be an integer, ...")
  std::vector<std::string> adjusted;  // integers beyond 32 bits, clamped
  std::vector<std::string> repeated;  // member names given twice in one object (the last one is used)
};

// Reads a stored document. Unknown members are ignored, absent or null members read empty (version 0),
// integers outside 32-bit range are clamped. Throws std::runtime_error saying what is wrong when the text
// is not JSON (or nests deeper than the outside-JSON limit) or not an object; with `issues`, a text that is
// not JSON as a whole is read member by member instead (a fresh document's values, then every member of
// `Own` and every layout that reads), and throws only when nothing can be read. Without `issues`, a member
// that is not of this shape (a counter that is not an integer, a layout that is not an object of {"x","y"}
// objects, ...) throws too; with it, such a member is left out and described there, so the rest of the
// progress is kept.
UserData ReadUserData(std::string_view text, UserDataIssues* issues = nullptr);

// The document to store when the stored one (`theirs`) was changed by another copy of the game since this
// one read `base` and made `mine` of it: every change either side made is kept; a counter or flag both
// changed keeps the larger value (so no win or unlock is lost), a layout won here replaces theirs.
UserData MergeUserData(const UserData& base, const UserData& mine, const UserData& theirs);

}  // namespace game

template <>
struct Zeltor::Common::JsonContract<game::UserData> {
  static constexpr std::string_view Name = "UserData";
  static void Describe(Zeltor::Common::JsonMembers<game::UserData>& m) {
    m.Field("version", &game::UserData::version);
    m.Field("Own", &game::UserData::Own);
    m.Field("StageSaveInfo", &game::UserData::StageSaveInfo);
  }
};
