/*
 * Builds a Profile by starting from the coded defaults and overwriting the fields whose members
 * are present and of the right type. FromFile and FromAssets fetch and parse the text, then hand
 * the document to FromJson, which opens a Reader on the top level and one on each section it
 * finds. A Reader remembers the keys it was asked for and warns about the others when it is
 * destroyed, so a new setting must be read, or at least named, before its Reader goes out of
 * scope.
 */
#include "sandbox/Profile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/JsonLimited.h"
#include "engine/log/Log.h"
#include "engine/resources/Resources.h"

namespace sandbox {
namespace {

using Json = nlohmann::ordered_json;

// Reads the members of one object of the profile, logging what does not fit.
class Reader {
 public:
  // `reportUnknown` off: another reader owns this object and names what it does not know.
  Reader(const Json& object, std::string where, bool reportUnknown = true)
      : _obj(object), _where(std::move(where)), _reportUnknown(reportUnknown) {}
  // Runs at the end of the Reader's scope, when the set of requested keys is complete. The object
  // check comes first because key() throws on an iterator into anything but an object.
  ~Reader() {
    if (!_obj.is_object() || !_reportUnknown) return;
    for (auto it = _obj.begin(); it != _obj.end(); ++it)
      if (!_known.count(it.key()))
        engine::Log::Warningf("sandbox profile: unknown setting '{}{}'", _where, it.key());
  }
  // A copy would carry its own set of known keys, and its destructor would warn a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Marks the key as known even when it is absent or turns out to have the wrong type, so a
  // mistyped value gives its error line without an unknown-setting warning on top. The pointer
  // leads into the document and is good only while that lives.
  const Json* Member(const std::string& key) {
    _known.insert(key);
    if (!_obj.is_object()) return nullptr;
    auto it = _obj.find(key);
    return it == _obj.end() ? nullptr : &*it;
  }
  // An object member (to read with its own Reader), or nullptr.
  const Json* Object(const std::string& key) {
    const Json* j = Member(key);
    if (!j) return nullptr;
    // An explicit null is present but not an object, so it gives the error line; an absent member
    // passes silently above.
    if (!j->is_object()) {
      Wrong(key, "an object");
      return nullptr;
    }
    return j;
  }
  // The sign is tested only when Number has just stored a value; a missing or mistyped member
  // leaves `out` alone. -0.5 becomes 0, while 0 itself passes without a warning.
  void Latency(const std::string& key, double& out) {
    if (Number(key, out) && out < 0) {
      engine::Log::Warningf("sandbox profile: '{}{}' = {} is negative; using 0", _where, key, out);
      out = 0;
    }
  }
  void Rate(const std::string& key, double& out) {
    if (Number(key, out) && (out < 0 || out > 1)) {
      // Kept apart from `out` so that the warning can show both values: for 1.5 it names 1.5 and
      // 1, and then 1 is stored.
      const double clamped = std::clamp(out, 0.0, 1.0);
      engine::Log::Warningf("sandbox profile: '{}{}' = {} is outside [0, 1]; using {}", _where, key, out,
                            clamped);
      out = clamped;
    }
  }
  // Returns true only when `out` was overwritten, which Latency and Rate rely on. A JSON integer
  // counts as a number too.
  bool Number(const std::string& key, double& out) {
    const Json* j = Member(key);
    if (!j) return false;
    if (!j->is_number()) return Wrong(key, "a number");
    out = j->get<double>();
    return true;
  }
  void Int(const std::string& key, int& out) {
    const Json* j = Member(key);
    if (!j) return;
    if (!j->is_number_integer()) {
      Wrong(key, "an integer");
      return;
    }
    // Read as 64 bits before narrowing: 3000000000 fits here, fails the range test and leaves the
    // default in place. A literal such as 3.0 was already refused above, since it parses as
    // floating point.
    const auto v = j->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) {
      Wrong(key, "a 32-bit integer");
      return;
    }
    out = static_cast<int>(v);
  }
  void Bool(const std::string& key, bool& out) {
    const Json* j = Member(key);
    if (!j) return;
    if (!j->is_boolean()) {
      Wrong(key, "true or false");
      return;
    }
    out = j->get<bool>();
  }
  void String(const std::string& key, std::string& out) {
    const Json* j = Member(key);
    if (!j) return;
    if (!j->is_string()) {
      Wrong(key, "a string");
      return;
    }
    out = j->get<std::string>();
  }
  const std::string& where() const { return _where; }

 private:
  // The constant false lets Number log the problem and report failure in one statement.
  bool Wrong(const std::string& key, const char* expected) {
    engine::Log::Errorf("sandbox profile: '{}{}' must be {}; keeping the default", _where, key, expected);
    return false;
  }
  // Held by reference, so the document must outlive the Reader.
  const Json& _obj;
  // Prefix for the messages, ending in a dot, or empty at the top level: "mediation." and "fill"
  // are logged as 'mediation.fill'.
  std::string _where;
  bool _reportUnknown;
  std::set<std::string> _known;
};

// Without its section a format keeps what `f` already held, including a fill set for all formats
// beforehand.
void ReadFormat(Reader& parent, const std::string& key, MediationFormatProfile& f) {
  const Json* j = parent.Object(key);
  if (!j) return;
  Reader r(*j, parent.where() + key + ".", false);
  r.Rate("fill", f.fill);
  r.Latency("loadLatencyMin", f.loadLatencyMin);
  r.Latency("loadLatencyMax", f.loadLatencyMax);
  r.Latency("viewSeconds", f.viewSeconds);
  r.Rate("showFailureRate", f.showFailureRate);
  // Keeps min <= max even when a file gives only one bound: loadLatencyMin 3 against the default
  // maximum of 2 ends up as the range [2, 3].
  if (f.loadLatencyMax < f.loadLatencyMin) std::swap(f.loadLatencyMin, f.loadLatencyMax);
}

}  // namespace

Profile Profile::FromJson(const Json& json, const std::string& name) {
  Profile p;
  p.name = name;
  if (!json.is_object()) {
    engine::Log::Errorf("sandbox profile '{}': the document must be a JSON object; using the defaults", name);
    return p;
  }
  // Copied before anything is corrected: raw holds the values as the file gave them, the fields
  // hold the clamped ones.
  p.raw = json;
  Reader top(json, "");
  top.Bool("callbacksOnWorker", p.callbacksOnWorker);
  top.Bool("offline", p.offline);
  // These calls only mark the keys as known; the results are dropped. A "name" in the document
  // does not replace p.name, which comes from the caller.
  top.Member("name");
  top.Member("description");
  top.Member("simulator");  // the session simulator's own settings (app/sim)
  if (const Json* j = top.Object("analytics")) {
    Reader r(*j, "analytics.");
    r.Latency("readyLatency", p.analytics.readyLatency);
    r.String("dependencyStatus", p.analytics.dependencyStatus);
  }
  if (const Json* j = top.Object("installations")) {
    Reader r(*j, "installations.");
    r.Latency("latency", p.installations.latency);
    r.Bool("fail", p.installations.fail);
  }
  if (const Json* j = top.Object("messaging")) {
    Reader r(*j, "messaging.");
    r.Latency("tokenDelay", p.messaging.tokenDelay);
  }
  if (const Json* j = top.Object("remoteConfig")) {
    Reader r(*j, "remoteConfig.");
    auto& rc = p.remoteConfig;
    r.Latency("fetchLatency", rc.fetchLatency);
    r.Latency("cachedLatency", rc.cachedLatency);
    r.Latency("activateLatency", rc.activateLatency);
    r.String("failure", rc.failure);
    // The comparison is exact, so "Error" with a capital is refused and becomes "none".
    if (rc.failure != "none" && rc.failure != "error" && rc.failure != "exception") {
      engine::Log::Errorf(
          "sandbox profile: 'remoteConfig.failure' = '{}' is not none, error or exception; using none",
          rc.failure);
      rc.failure = "none";
    }
    r.Rate("failRate", rc.failRate);
    r.Int("errorCode", rc.errorCode);
    r.String("errorMessage", rc.errorMessage);
    r.Int("offlineErrorCode", rc.offlineErrorCode);
    r.String("offlineErrorMessage", rc.offlineErrorMessage);
  }
  if (const Json* j = top.Object("attribution")) {
    Reader r(*j, "attribution.");
    r.Latency("conversionLatency", p.attribution.conversionLatency);
    r.Bool("conversionFails", p.attribution.conversionFails);
    r.Bool("purchaseConnectorThrows", p.attribution.purchaseConnectorThrows);
  }
  if (const Json* j = top.Object("record")) {
    Reader r(*j, "record.");
    r.Int("keepSessions", p.record.keepSessions);
    if (p.record.keepSessions < 1) {
      engine::Log::Warningf("sandbox profile: 'record.keepSessions' = {} is below 1; using 1",
                            p.record.keepSessions);
      p.record.keepSessions = 1;
    }
  }
  if (const Json* j = top.Object("haptics")) {
    Reader r(*j, "haptics.");
    r.Bool("supported", p.haptics.supported);
  }
  if (const Json* j = top.Object("mediation")) {
    // The mediation stand-in reads this section itself, with more settings than are summarised here, and
    // warns about the members it does not know; warning here too would flag settings it applies.
    Reader r(*j, "mediation.", false);
    auto& m = p.mediation;
    r.Latency("initLatency", m.initLatency);
    r.String("consentGeography", m.consentGeography);
    r.Number("screenDensity", m.screenDensity);
    r.Int("bannerWidth", m.bannerWidth);
    r.Int("bannerHeight", m.bannerHeight);
    r.Int("mrecWidth", m.mrecWidth);
    r.Int("mrecHeight", m.mrecHeight);
    // An amount of money, not a time; Latency is used for its clamp at 0.
    r.Latency("revenueMin", m.revenueMin);
    r.Latency("revenueMax", m.revenueMax);
    if (m.revenueMax < m.revenueMin) std::swap(m.revenueMin, m.revenueMax);
    r.String("loadErrorText", m.loadErrorText);
    r.String("showErrorText", m.showErrorText);
    r.Latency("rewardAtSeconds", m.rewardAtSeconds);
    // "fill" at this level sets every format at once; a format's own "fill" wins.
    double fill = -1;
    // -1 survives only when the member is missing or not a number, because Rate clamps what it
    // reads to [0, 1]. With "fill" 0.2 here and 1 under "banner", the banner gets 1 and the other
    // four formats 0.2.
    r.Rate("fill", fill);
    if (fill >= 0)
      for (auto* f : {&m.banner, &m.mrec, &m.interstitial, &m.appOpen, &m.rewarded}) f->fill = fill;
    ReadFormat(r, "banner", m.banner);
    ReadFormat(r, "mrec", m.mrec);
    ReadFormat(r, "interstitial", m.interstitial);
    ReadFormat(r, "appOpen", m.appOpen);
    ReadFormat(r, "rewarded", m.rewarded);
  }
  return p;
}

std::optional<Profile> Profile::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Errorf("sandbox profile: cannot read '{}'", path);
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  Json json;
  try {
    json = engine::ParseJsonLimited<Json>(ss.str());
  } catch (const std::exception& e) {
    engine::Log::Errorf("sandbox profile: '{}' is not valid JSON: {}", engine::Log::Shown(path),
                        engine::Log::Shown(e.what(), 300));
    return std::nullopt;
  }
  // Valid JSON that is not an object still returns a Profile, with the defaults and FromJson's
  // error line; nullopt is left for unreadable or unparsable files. "dir/sandbox_slow.json" gives
  // the name "sandbox_slow".
  return FromJson(json, std::filesystem::path(path).stem().string());
}

Profile Profile::FromAssets(const std::string& logicalPath) {
  const std::string file = logicalPath + ".json";
  auto bytes = engine::Resources::GetFileSystem()->Read(file);
  // The logical path carries no extension, so its last part is the name: "config/sandbox" reads
  // "config/sandbox.json" and is called "sandbox".
  const std::string stem = std::filesystem::path(logicalPath).filename().string();
  if (!bytes) {
    engine::Log::Errorf("sandbox profile: the asset '{}' is missing; using the built-in defaults", file);
    Profile p;
    p.name = stem;
    return p;
  }
  try {
    return FromJson(engine::ParseJsonLimited<Json>(*bytes), stem);
  } catch (const std::exception& e) {
    engine::Log::Errorf("sandbox profile: the asset '{}' is not valid JSON ({}); using the built-in defaults",
                        file, engine::Log::Shown(e.what(), 300));
    Profile p;
    p.name = stem;
    return p;
  }
}

}  // namespace sandbox
