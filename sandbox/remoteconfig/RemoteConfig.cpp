/*
 * Holds one process-wide state behind a mutex and moves configuration values through it in stages.
 * A JSON document is split into served values and experiments; a fetch copies the served values,
 * with the player's arm values laid over them, into the fetched set; an activation copies that set
 * into the active one; reads look in the active set before the defaults. Fetches and activations
 * take effect in callbacks scheduled on the Dispatcher, so a caller must wait for the fetch task
 * and then the activation task before it reads new values. A successful server fetch is also kept
 * in DeviceState, from which later fetches are answered while it is young enough.
 */
#include "sandbox/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/core/JsonLimited.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "sandbox/DeviceState.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/analytics/Analytics.h"
#include "sandbox/record/Record.h"

namespace sandbox {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* STATE_KEY = "remoteConfig";

// The casts to unsigned char are needed because std::isspace is undefined for negative char
// values. Text that is all white space becomes empty, which the number conversions then refuse.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

struct Arm {
  std::string name;
  // Width of this arm's slice of [0, 1); ArmsOf adds the shares up in list order, so reordering
  // arms moves players between them.
  double share = 0;
  ConfigEntries values;
};
struct Experiment {
  std::string name;
  std::vector<Arm> arms;
};

// Every field below is read and written with the mutex held. Values move from served to fetched to
// active, and each step is a copy, so changing the served document leaves what is already fetched
// or active alone.
struct State {
  mutable std::mutex mutex;
  // Set by SetServedDocument even for an empty document, so a failed load is not tried again by
  // each fetch.
  bool servedLoaded = false;
  ConfigEntries served;
  std::vector<Experiment> experiments;
  int rejected = 0;
  ConfigEntries defaults;
  ConfigEntries fetched;  // the last fetch's values, waiting for activation
  // Tells "nothing to activate" apart from a fetch that brought no values, which must still empty
  // the active set.
  bool hasFetched = false;
  ConfigEntries active;
  std::optional<engine::Rng> rng;
};
// The object is never deleted, so a callback that runs during static destruction still finds a
// valid mutex.
State& state() {
  static State* s = new State;
  return *s;
}

// The pointer leads into `entries`, so use it only while the lock is held and the list is
// unchanged. With duplicate keys the first one wins.
const std::string* Find(const ConfigEntries& entries, const std::string& key) {
  for (auto& [k, v] : entries)
    if (k == key) return &v;
  return nullptr;
}

double UnixSeconds(engine::WallTime t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The last fetched values kept on the device, if any: {fetchedAt, values}.
std::optional<std::pair<double, ConfigEntries>> LastFetch() {
  // A record of the wrong shape counts as no record at all, which sends FetchAsync to the server
  // instead of failing.
  Json j = DeviceState::Get(STATE_KEY);
  if (!j.is_object() || !j.contains("fetchedAt") || !j["fetchedAt"].is_number() || !j.contains("values") ||
      !j["values"].is_object())
    return std::nullopt;
  ConfigEntries values;
  // Members that are not strings are skipped one by one; the rest of the record stays usable.
  for (auto it = j["values"].begin(); it != j["values"].end(); ++it)
    if (it->is_string()) values.emplace_back(it.key(), it->get<std::string>());
  return std::make_pair(j["fetchedAt"].get<double>(), std::move(values));
}

void KeepFetch(double at, const ConfigEntries& values) {
  Json v = Json::object();
  for (auto& [k, text] : values) v[k] = text;
  DeviceState::Set(STATE_KEY, Json{{"fetchedAt", at}, {"values", std::move(v)}});
}

// The experiments of a document; a malformed one is logged and left out, so the rest is still served.
std::vector<Experiment> ReadExperiments(const Json& list, int& rejected) {
  std::vector<Experiment> out;
  // A member that is not a list counts as one rejection, whatever it holds.
  if (!list.is_array()) {
    engine::Log::Error("sandbox remote config: 'experiments' must be a list; no experiment runs");
    ++rejected;
    return out;
  }
  for (const Json& e : list) {
    Experiment x;
    // The contains checks must come before the lookups: `e` is const, and operator[] on a const
    // object has no defined result for a missing key.
    bool ok = e.is_object() && e.contains("name") && e["name"].is_string() && e.contains("arms") &&
              e["arms"].is_array() && !e["arms"].empty();
    double sum = 0;
    if (ok) {
      x.name = e["name"].get<std::string>();
      for (const Json& a : e["arms"]) {
        // A negative share is refused because ArmsOf relies on a running sum that does not go
        // down. "values" may be absent, as for a control arm that changes nothing.
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("share") ||
            !a["share"].is_number() || a["share"].get<double>() < 0 ||
            (a.contains("values") && !a["values"].is_object())) {
          ok = false;
          break;
        }
        // Arm values take the same text form as the document's own, so a number 40 is stored as
        // "40" and can replace a served value directly.
        Arm arm{a["name"].get<std::string>(), a["share"].get<double>(),
                a.contains("values") ? RemoteConfig::ServedValues(a["values"]) : ConfigEntries{}};
        sum += arm.share;
        x.arms.push_back(std::move(arm));
      }
    }
    // The small tolerance accepts shares whose sum passes 1 only by floating-point rounding, while
    // 0.6 and 0.5 together are refused. A sum below 1 is fine and leaves some players without an
    // arm.
    if (!ok || sum > 1 + 1e-9) {
      engine::Log::Errorf(
          "sandbox remote config: experiment {} must have a name and arms with a name, a share (together at "
          "most 1) and values; it does not run",
          e.is_object() && e.contains("name") ? engine::Log::Shown(e["name"].dump(), 80)
                                              : std::string("#") + std::to_string(out.size() + 1));
      ++rejected;
      continue;
    }
    out.push_back(std::move(x));
  }
  return out;
}

// Each step can be undone, so different inputs keep different outputs. The shifts carry high bits
// down and the multiplications carry low bits up, which matters because Bucket keeps only the top
// 53 bits.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The arm of `id` in each experiment (experiment index, arm index).
std::vector<std::pair<size_t, size_t>> ArmsOf(const std::vector<Experiment>& experiments,
                                              const std::string& id) {
  // The indices refer to the list passed in, so callers use them under the same lock that covered
  // this call.
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t e = 0; e < experiments.size(); ++e) {
    const double b = RemoteConfig::Bucket(id, experiments[e].name);
    double upTo = 0;
    for (size_t a = 0; a < experiments[e].arms.size(); ++a) {
      upTo += experiments[e].arms[a].share;
      // With shares 0.5 and 0.3, a bucket of 0.6 fails against 0.5 and passes against 0.8, giving
      // arm 1; 0.85 passes neither and gives no entry. The strict comparison means an arm with
      // share 0 is never chosen.
      if (b < upTo) {
        out.emplace_back(e, a);
        break;
      }
    }
  }
  return out;
}

}  // namespace

// Depends on nothing but its two arguments. Changing the constants, the order of the parts or the
// final shift would move existing installations to other arms.
double RemoteConfig::Bucket(const std::string& installationId, const std::string& experiment) {
  // FNV-1a over "experiment/id", then a finaliser: neighbouring ids and names land far apart.
  uint64_t h = 0xCBF29CE484222325ull;
  for (const std::string* part : {&experiment, &installationId}) {
    for (unsigned char c : *part) h = (h ^ c) * 0x100000001B3ull;
    // Closing each part with a slash keeps the boundary in the hash, so "ab" with "c" is not the
    // same input as "a" with "bc".
    h = (h ^ '/') * 0x100000001B3ull;
  }
  // Dropping 11 bits leaves 53, which a double holds exactly. Scaling by 2^-53 then gives at most
  // 1 - 2^-53, so the result never rounds up to 1.
  return double(Mix(h) >> 11) * 0x1.0p-53;
}

std::vector<std::pair<std::string, std::string>> RemoteConfig::Arms() {
  // Asked for before locking, so the mutex is not held across a call into another component.
  const std::string id = Installations::Id();
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<std::pair<std::string, std::string>> out;
  for (auto [e, a] : ArmsOf(s.experiments, id))
    out.emplace_back(s.experiments[e].name, s.experiments[e].arms[a].name);
  return out;
}

std::vector<std::pair<std::string, std::vector<std::string>>> RemoteConfig::Experiments() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& e : s.experiments) {
    std::vector<std::string> names;
    for (const auto& a : e.arms) names.push_back(a.name);
    out.emplace_back(e.name, std::move(names));
  }
  return out;
}

int RemoteConfig::RejectedExperiments() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.rejected;
}

// Clears the contents but keeps the State object and its mutex. With servedLoaded false, the next
// fetch loads the asset again; the fetch kept in DeviceState is not touched here.
FACEDROP_ON_RESET(SandboxRemoteConfig) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.servedLoaded = false;
  s.served.clear();
  s.experiments.clear();
  s.rejected = 0;
  s.defaults.clear();
  s.fetched.clear();
  s.hasFetched = false;
  s.active.clear();
  s.rng.reset();
}

// ---- values

int64_t ConfigValue::LongValue() const {
  // The static value has empty text, which the parse below would reject, so it is answered first.
  if (source == ValueSource::StaticValue) return 0;
  const std::string t = Trimmed(text);
  const char* b = t.data();
  const char* e = b + t.size();
  // std::from_chars does not accept a leading plus sign, so "+5" is stepped past the sign and read
  // as 5.
  if (b != e && *b == '+') ++b;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be used up: "12.5" stops at the dot and throws, as do empty text and a
  // number outside the int64_t range.
  if (b == e || ec != std::errc() || p != e)
    throw FormatException("ConfigValue '" + text + "' is not a long value");
  return v;
}

double ConfigValue::DoubleValue() const {
  if (source == ValueSource::StaticValue) return 0;
  const std::string t = Trimmed(text);
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  double v = 0;
  // Independent of the locale, so the decimal separator is a dot everywhere; exponents are
  // accepted, and "1e3" gives 1000.
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e)
    throw FormatException("ConfigValue '" + text + "' is not a double value");
  return v;
}

// The text goes to ParseBoolean untrimmed, so unlike the number conversions " true" throws.
bool ConfigValue::BooleanValue() const {
  if (source == ValueSource::StaticValue) return false;
  if (auto b = RemoteConfig::ParseBoolean(text)) return *b;
  throw FormatException("ConfigValue '" + text + "' is not a boolean value");
}

// Compares the whole lower-cased text with two fixed lists. Numbers other than 1 and 0 match
// neither, so "2" gives nullopt and BooleanValue throws.
std::optional<bool> RemoteConfig::ParseBoolean(const std::string& text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* t : {"1", "true", "t", "yes", "y", "on"})
    if (lower == t) return true;
  for (const char* f : {"0", "false", "f", "no", "n", "off", ""})
    if (lower == f) return false;
  return std::nullopt;
}

// ---- the service

RemoteConfig& RemoteConfig::DefaultInstance() {
  static RemoteConfig* rc = new RemoteConfig;
  return *rc;
}

TaskPtr<Unit> RemoteConfig::SetDefaultsAsync(ConfigEntries defaults) {
  {
    // The defaults are in place before this method returns; only the task's completion is deferred
    // to the Dispatcher.
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.defaults = std::move(defaults);
  }
  auto task = MakeTask<Unit>();
  Dispatcher::Schedule(0, [task] { task->SetResult({}); });
  return task;
}

// Chooses between a cached answer, a failure and a server answer at once, then applies the choice
// in a callback after the matching latency. The served values themselves are read in the callback,
// so a document set during the latency is the one delivered.
TaskPtr<Unit> RemoteConfig::FetchAsync(double cacheExpirationSeconds) {
  auto task = MakeTask<Unit>();
  const auto profile = Sandbox::profile();
  const auto& rp = profile->remoteConfig;
  State& s = state();
  bool needServed;
  {
    // The lock covers only the flag, because LoadServedDocument ends in SetServedDocument, which
    // takes the same non-recursive mutex and would deadlock.
    std::lock_guard lock(s.mutex);
    needServed = !s.servedLoaded;
  }
  if (needServed) LoadServedDocument("");

  const double now = UnixSeconds(engine::Time::Now());
  // With an expiration of 3600, a fetch 1000 seconds old is reused and one exactly 3600 old is
  // not; an expiration of 0 always goes to the server. A negative age, after the clock was set
  // back, is not trusted either.
  if (auto last = LastFetch(); last && now - last->first >= 0 && now - last->first < cacheExpirationSeconds) {
    // Young enough: the SDK answers from what it fetched last, without the network.
    Dispatcher::Schedule(rp.cachedLatency, [task, values = std::move(last->second)] {
      // The kept record is not rewritten here, so cached answers do not renew its age. Marking the
      // values as fetched lets the next activation apply them.
      State& st = state();
      {
        std::lock_guard lock(st.mutex);
        st.fetched = values;
        st.hasFetched = true;
      }
      task->SetResult({});
    });
    return task;
  }

  std::exception_ptr failure;
  // Being offline is tested before the profile's failure, so it uses up no random draw.
  if (!Sandbox::NetworkReachable()) {
    failure = std::make_exception_ptr(FirebaseException(rp.offlineErrorCode, rp.offlineErrorMessage));
  } else if (rp.failure != "none") {
    float draw;
    {
      std::lock_guard lock(s.mutex);
      if (!s.rng) s.rng = Sandbox::StreamFor("remoteconfig");
      draw = s.rng->Value();
    }
    // With a rate of 0.25, a draw of 0.1 fails and 0.25 does not. The second test makes a rate of
    // 1 fail whatever the draw.
    if (draw < rp.failRate || rp.failRate >= 1)
      failure = rp.failure == "error"
                    ? std::make_exception_ptr(FirebaseException(rp.errorCode, rp.errorMessage))
                    : std::make_exception_ptr(std::runtime_error(rp.errorMessage));
  }
  Dispatcher::Schedule(rp.fetchLatency, [task, failure, now] {
    if (failure) {
      // A failed fetch leaves the fetched, active and kept values as they were.
      task->SetException(failure);
      return;
    }
    State& st = state();
    ConfigEntries values;
    std::vector<std::pair<std::string, std::string>> tags;
    bool anyExperiment;
    {
      std::lock_guard lock(st.mutex);
      anyExperiment = !st.experiments.empty();
    }
    // Looked up between the two locked sections, so the mutex is free during the call, and skipped
    // when no experiment needs it.
    const std::string id = anyExperiment ? Installations::Id() : std::string();
    {
      std::lock_guard lock(st.mutex);
      values = st.served;
      // This player's arms: their values over the document's.
      for (auto [e, a] : ArmsOf(st.experiments, id)) {
        const Arm& arm = st.experiments[e].arms[a];
        for (const auto& kv : arm.values) {
          // A key the document already has is replaced in place, keeping its position; a new one
          // goes at the end. If two experiments set the same key, the later one wins.
          auto it =
              std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == kv.first; });
          if (it != values.end())
            it->second = kv.second;
          else
            values.push_back(kv);
        }
        tags.emplace_back("exp_" + st.experiments[e].name, arm.name);
      }
      st.fetched = values;
      st.hasFetched = true;
    }
    for (auto& [name, arm] : tags) Record::UserProperty(Dispatcher::Now(), name, arm);
    // Stamped with the time the fetch was started, so the latency counts towards its age.
    KeepFetch(now, values);
    // Comes last and outside the lock, so whoever waits on the task finds the values stored and
    // may call back into this class.
    task->SetResult({});
  });
  return task;
}

TaskPtr<bool> RemoteConfig::ActivateAsync() {
  auto task = MakeTask<bool>();
  Dispatcher::Schedule(Sandbox::profile()->remoteConfig.activateLatency, [task] {
    State& s = state();
    bool changed = false;
    {
      std::lock_guard lock(s.mutex);
      if (s.hasFetched) {
        // The comparison includes order, so the same pairs in another order count as a change.
        // Clearing the flag below makes a second activation without a new fetch report false.
        changed = s.active != s.fetched;
        s.active = s.fetched;
        s.hasFetched = false;
      }
    }
    task->SetResult(changed);
  });
  return task;
}

ConfigValue RemoteConfig::GetValue(const std::string& key) const {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // A remote value that is an empty string is still found and hides the default. The text is
  // copied before the lock is released.
  if (auto* v = Find(s.active, key)) return {*v, ValueSource::RemoteValue};
  if (auto* v = Find(s.defaults, key)) return {*v, ValueSource::DefaultValue};
  return {"", ValueSource::StaticValue};
}

std::vector<std::pair<std::string, ConfigValue>> RemoteConfig::AllValues() const {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<std::pair<std::string, ConfigValue>> out;
  // With defaults a and b and active keys b and c, this loop gives a as default and b as remote;
  // the second loop adds only c.
  for (auto& [k, v] : s.defaults) {
    if (auto* a = Find(s.active, k))
      out.push_back({k, {*a, ValueSource::RemoteValue}});
    else
      out.push_back({k, {v, ValueSource::DefaultValue}});
  }
  for (auto& [k, v] : s.active)
    if (!Find(s.defaults, k)) out.push_back({k, {v, ValueSource::RemoteValue}});
  return out;
}

// ---- the served document

ConfigEntries RemoteConfig::ServedValues(const Json& document) {
  ConfigEntries out;
  if (!document.is_object()) return out;
  for (auto it = document.begin(); it != document.end(); ++it) {
    const Json& v = *it;
    if (v.is_null()) continue;
    // Strings are copied directly because dump would put quotes around them. Other values use dump
    // without indentation, so [1, 2] becomes "[1,2]", and invalid UTF-8 is replaced instead of
    // throwing.
    if (v.is_string())
      out.emplace_back(it.key(), v.get<std::string>());
    else
      out.emplace_back(it.key(), v.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return out;
}

void RemoteConfig::SetServedDocument(const Json& document) {
  // Works on a copy, since the experiments member is erased before the rest is turned into values.
  Json plain = document;
  std::vector<Experiment> experiments;
  int rejected = 0;
  if (plain.is_object() && plain.contains("experiments")) {
    experiments = ReadExperiments(plain["experiments"], rejected);
    plain.erase("experiments");
  }
  ConfigEntries values = ServedValues(plain);
  State& s = state();
  // All parsing is finished before locking, so other threads see either the old document or the
  // complete new one.
  std::lock_guard lock(s.mutex);
  s.experiments = std::move(experiments);
  s.rejected = rejected;
  s.served = std::move(values);
  s.servedLoaded = true;
}

bool RemoteConfig::LoadServedDocument(const std::string& file) {
  std::optional<std::string> bytes;
  std::string where;
  if (file.empty()) {
    where = "the asset 'config/remote_config.json'";
    bytes = engine::Resources::GetFileSystem()->Read("config/remote_config.json");
  } else {
    where = "'" + file + "'";
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      bytes = ss.str();
    }
  }
  Json doc = Json::object();
  bool ok = false;
  if (!bytes) {
    engine::Log::Errorf("sandbox remote config: cannot read {}; the server serves no values", where);
  } else {
    try {
      doc = engine::ParseJsonLimited<Json>(*bytes);
      if (doc.is_object())
        ok = true;
      else
        engine::Log::Errorf("sandbox remote config: {} is not a JSON object; the server serves no values",
                            where);
    } catch (const std::exception& e) {
      engine::Log::Errorf("sandbox remote config: {} is not valid JSON ({}); the server serves no values",
                          where, engine::Log::Shown(e.what(), 300));
    }
  }
  // A failed load still installs an empty document, which replaces the earlier one and its
  // experiments.
  SetServedDocument(ok ? doc : Json::object());
  return ok;
}

}  // namespace sandbox
