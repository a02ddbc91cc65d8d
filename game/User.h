// The player's progress store: named 32-bit counters and flags, and the layouts of won faces, kept in
// memory as one UserData and written as one JSON text under the settings key "UserData".
//
// Loaded once, before the first operation completes: a missing entry gives a fresh document (version 6,
// Sound = 1, Haptic = 1, nothing stored until the first Save()); a stored document is used as read (its
// version is kept, no migration). A stored text whose members partly cannot be read (a bad token, a member
// of another shape, a repeated member) keeps every member that reads; one of which nothing can be read
// starts fresh. Either way the text is copied, with an error line, under a key of its own,
// "UserData.corrupt-<date>-<time>" (an older copy is never replaced), and the next Save() writes a good
// document. Save() first reads what the store holds: when another copy of the game on the same folder saved
// since, both copies' changes are merged (see MergeUserData). Nothing saves by itself: callers call Save().
// Main thread only.
// Cleared with the process state (the next operation loads again).
#pragma once
#include <string>
#include <string_view>

#include "common/services/JsonContract.h"
#include "game/UserData.h"

namespace game {

class User {
 public:
  static constexpr int Version = 6;
  static constexpr std::string_view Key = "UserData";
  // Prefix of the keys that keep damaged copies of the stored text.
  static constexpr std::string_view CorruptKey = "UserData.corrupt";

  // The value under key, or 0 when absent.
  static int GetValue(std::string_view key);
  // True only when the key is present and its value is above 0.
  static bool HasValue(std::string_view key);
  // Adds the key or replaces its value.
  static void SetValue(std::string_view key, int value);
  // Adds the key with 0 when absent, then adds value (saturating at the 32-bit limits).
  static void AddValue(std::string_view key, int value);
  // The live table of won layouts by asset face id; callers add or replace entries in it.
  static StageSaveTable& StageSaveInfo();
  // Writes the document (vectors as exactly x and y) under "UserData"; the store's flush is the engine's.
  static void Save();
  // The writer settings of Save(): vectors' computed members left out, reference loops ignored.
  static const Zeltor::Common::JsonSerializerSettings& jsonSetting();

 private:
  static UserData& data();
};

}  // namespace game
