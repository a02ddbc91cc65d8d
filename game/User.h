// The player's progress store: named 32-bit counters and flags, and the layouts of won faces, kept in
// memory as one UserData and written as one JSON text under the settings key "UserData".
//
// Loaded once, before the first operation completes: a missing entry gives a fresh document (version 6,
// Sound = 1, Haptic = 1, nothing stored until the first Save()); a stored document is used as read (its
// version is kept, no migration). A stored text that cannot be read at all (not JSON, not an object) is
// copied to "UserData.corrupt" (replacing an older copy) with an error line, and the store starts fresh;
// one whose members partly cannot be read (or repeat) keeps what can be read, and is copied the same way.
// The next Save() writes a good document. Nothing saves by itself: callers call Save(). Main thread only.
// Cleared with the process state (the next operation loads again).
#pragma once
#include <string>
#include <string_view>

#include "common/services/JsonContract.h"
#include "game/UserData.h"

class User {
 public:
  static constexpr int Version = 6;
  static constexpr std::string_view Key = "UserData";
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
  static const JsonSerializerSettings& jsonSetting();

 private:
  static UserData& data();
};
