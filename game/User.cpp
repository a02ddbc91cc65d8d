#include "game/User.h"

#include <climits>
#include <ctime>
#include <memory>
#include <optional>

#include "common/services/IgnorePropertiesResolver.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/LogText.h"

namespace game {
using Zeltor::Common::IgnoreSpecifiedPropertiesResolver;
using Zeltor::Common::JsonContractWriter;
using Zeltor::Common::JsonSerializerSettings;
using Zeltor::Common::ReferenceLoopHandling;

namespace {

struct State {
  bool loaded = false;
  UserData data;
  // What this copy last read from or wrote to the store (nullopt: nothing there), and the document it
  // stood for: when the store holds something else at the next save, another copy of the game on the same
  // folder saved meanwhile, and its changes are merged in instead of overwritten.
  std::optional<std::string> storedText;
  UserData storedData;
};

State& state() {
  static State s;
  return s;
}

FACEDROP_ON_RESET(User) { state() = State{}; }

UserData Fresh() {
  UserData d;
  d.version = User::Version;
  d.Own["Sound"] = 1;
  d.Own["Haptic"] = 1;
  return d;
}

// The text stored under the key, whatever kind of value holds it.
std::string StoredText() {
  for (const auto& e : engine::Prefs::Entries()) {
    if (e.key != User::Key) continue;
    if (const auto* s = std::get_if<std::string>(&e.value)) return *s;
    if (const auto* i = std::get_if<int>(&e.value)) return std::to_string(*i);
    return fmt::format("{}", std::get<float>(e.value));
  }
  return {};
}

// Items of a list on one log line, each shown safely, the whole cut after `max` characters.
std::string Listed(const std::vector<std::string>& items, size_t max = 400) {
  std::string joined;
  for (const auto& item : items) joined += (joined.empty() ? "" : "; ") + item;
  return LogText(joined, max);
}

// Keeps the damaged text under a key of its own ("UserData.corrupt-<date>-<time>[-n]"), so an older
// damaged copy is never overwritten; the key used.
std::string KeepDamaged(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (const auto& e : engine::Prefs::Entries()) {
    // The same text, kept at an earlier start that ended before a save replaced it.
    const auto* kept = std::get_if<std::string>(&e.value);
    if (kept && *kept == text && e.key.rfind(User::CorruptKey, 0) == 0) return e.key;
  }
  const std::string base = fmt::format("{}-{}", User::CorruptKey, stamp);
  std::string key = base;
  for (int n = 2; engine::Prefs::HasKey(key); ++n) key = fmt::format("{}-{}", base, n);
  engine::Prefs::SetString(key, text);
  return key;
}

void Load(State& s) {
  if (!engine::Prefs::HasKey(User::Key)) {
    s.data = Fresh();
  } else {
    const std::string text = StoredText();
    UserDataIssues issues;
    try {
      s.data = ReadUserData(text, &issues);
      if (!issues.dropped.empty() || !issues.repeated.empty()) {
        // What could be read stays, so earlier wins survive one bad member; the whole text is kept as
        // it was, because the next Save() leaves the unreadable parts out.
        const std::string kept = KeepDamaged(text);
        if (!issues.dropped.empty())
          engine::Log::Errorf(
              "User: parts of the stored progress \"{}\" cannot be read and are left out ({}); "
              "the rest is kept, and a copy of the text under \"{}\"",
              User::Key, Listed(issues.dropped), kept);
        if (!issues.repeated.empty())
          engine::Log::Errorf(
              "User: the stored progress \"{}\" gives a member twice ({}); the last value is "
              "used, and a copy of the text kept under \"{}\"",
              User::Key, Listed(issues.repeated), kept);
      }
      if (!issues.adjusted.empty())
        engine::Log::Warningf("User: the stored progress \"{}\" holds numbers beyond 32 bits ({})", User::Key,
                              Listed(issues.adjusted));
    } catch (const std::exception& e) {
      // Keep what was there so that it can be looked at or repaired; the game goes on from a fresh
      // document and the next Save() replaces the bad text.
      const std::string kept = KeepDamaged(text);
      engine::Log::Errorf(
          "User: the stored progress \"{}\" cannot be read ({}); kept a copy under \"{}\" and "
          "started from fresh progress",
          User::Key, LogText(e.what(), 300), kept);
      s.data = Fresh();
    }
    s.storedText = text;
  }
  s.storedData = s.data;
  s.loaded = true;
}

}  // namespace

const JsonSerializerSettings& User::jsonSetting() {
  // Leaves the vectors' computed members out, so every vector is written as exactly x and y.
  static const JsonSerializerSettings settings = [] {
    JsonSerializerSettings s;
    s.ContractResolver = std::make_shared<IgnoreSpecifiedPropertiesResolver>(
        std::vector<std::string>{"magnitude", "sqrMagnitude", "normalized"});
    s.referenceLoopHandling = ReferenceLoopHandling::Ignore;
    return s;
  }();
  return settings;
}

UserData& User::data() {
  State& s = state();
  if (!s.loaded) Load(s);
  return s.data;
}

int User::GetValue(std::string_view key) {
  const auto& own = data().Own;
  const auto it = own.find(std::string(key));
  return it == own.end() ? 0 : it->second;
}

bool User::HasValue(std::string_view key) { return GetValue(key) > 0; }

void User::SetValue(std::string_view key, int value) { data().Own[std::string(key)] = value; }

void User::AddValue(std::string_view key, int value) {
  int& v = data().Own[std::string(key)];  // added with 0 when absent
  const long long sum = static_cast<long long>(v) + value;
  v = sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

StageSaveTable& User::StageSaveInfo() { return data().StageSaveInfo; }

void User::Save() {
  State& s = state();
  data();
  engine::Prefs::UpdateString(Key, [&s](const std::optional<std::string>& stored) {
    if (stored && stored != s.storedText) {
      UserDataIssues issues;
      try {
        s.data = MergeUserData(s.storedData, s.data, ReadUserData(*stored, &issues));
      } catch (const std::exception&) {
        // Unreadable: this copy's document replaces it, as at a load.
      }
    }
    JsonContractWriter writer(jsonSetting());
    std::string text = writer.Serialize(s.data);
    s.storedText = text;
    s.storedData = s.data;
    return text;
  });
}

}  // namespace game
