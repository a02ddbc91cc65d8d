/*
 * Keeps one process-wide document of text values and parses a value's text into a number or flag
 * only when asked. Access goes through data(), which runs Load on first use; Load tries the
 * preferences text first and turns to the shipped defaults when that leaves the document empty. A
 * successful fetch replaces the whole document and saves it through ToJson, whose output FromJson
 * must be able to read at the next start. The state has no lock, so callers must stay on one
 * thread.
 */
#include "analytics/CacheRemoteConfig.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "engine/core/Compat.h"
#include "engine/core/JsonLimited.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

namespace Brevant::FirebaseManagerNS {
namespace {

using Json = nlohmann::ordered_json;

// The flag is separate from the data because an empty document is a valid load result; testing for
// emptiness instead would repeat the load on each access.
struct State {
  bool loaded = false;
  CacheRemoteConfigData data;
};
State& state() {
  static State s;
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Quotes the text as stored, before trimming, so stray spaces show up in the message.
[[noreturn]] void FormatError(const std::string& data, const char* what) {
  throw std::invalid_argument("ConfigValue '" + data + "' is not " + what);
}

void ReadDefaultConfigValue(const Json& json, DefaultConfigValue& out) {
  if (!json.is_object() || !json.contains("configValues") || !json["configValues"].is_array())
    throw std::runtime_error("DefaultConfigValue: expected an object with a list 'configValues'");
  size_t index = 0;
  for (auto& e : json["configValues"]) {
    if (e.is_object() && e.contains("Key") && e["Key"].is_string() && e.contains("Data") &&
        e["Data"].is_string())
      out.configValues.push_back({e["Key"].get<std::string>(), e["Data"].get<std::string>()});
    else
      engine::Log::Errorf("DefaultConfigValue: entry {} is not a Key/Data pair of strings; skipped", index);
    // Skipped entries are counted too, so the logged number is the zero-based position in the
    // asset's list.
    ++index;
  }
}

}  // namespace

// Dropping the flag makes the next data() call read the store again; clearing the data alone would
// leave an empty cache that counts as loaded.
FACEDROP_ON_RESET(CacheRemoteConfig) {
  state().loaded = false;
  state().data = {};
}

// ---- values

int64_t CacheConfigValue::LongValue() const {
  const std::string t = Trim(Data);
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not accept a leading plus sign, so it is stepped over here.
  if (b != e && *b == '+') ++b;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // from_chars stops at the first character it cannot use, so p != e rejects "12abc" and "3.0"; a
  // number beyond 64 bits is reported through ec.
  if (b == e || ec != std::errc() || p != e) FormatError(Data, "a long value");
  return v;
}

double CacheConfigValue::DoubleValue() const {
  const std::string t = Trim(Data);
  // Thousands separators are allowed in the integer part, as the invariant culture reads them.
  std::string digits;
  bool beforePoint = true;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' || c == 'e' || c == 'E') beforePoint = false;
    // A comma is dropped only right after a digit and before any point or exponent: "1,234.5"
    // becomes "1234.5". In "1.2,3" or "1,,2" a comma stays in the text and the end check below
    // rejects it.
    if (c == ',' && beforePoint && i > 0 && std::isdigit(static_cast<unsigned char>(t[i - 1]))) continue;
    digits += c;
  }
  std::string_view body = digits;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // The sign is already removed, so "-Infinity" arrives here as "Infinity" with negative set.
  if (body == "Infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (body == "NaN") return std::nan("");
  // from_chars also reads "inf" and "nan", which the invariant culture does not.
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body[0])) || body[0] == '.'))
    FormatError(Data, "a double value");
  double v = 0;
  auto [p, ec] = engine::FromChars(body.data(), body.data() + body.size(), v);
  if (ec != std::errc() || p != body.data() + body.size()) FormatError(Data, "a double value");
  return negative ? -v : v;
}

// The text is not trimmed, unlike in the numeric parses, so " true" throws. FormatError never
// returns, which is why no return follows it.
bool CacheConfigValue::BooleanValue() const {
  if (Data == "true") return true;
  if (Data == "false") return false;
  FormatError(Data, "a boolean value");
}

// ---- default values

std::shared_ptr<const DefaultConfigValue> DefaultConfigValue::Load() {
  // The reader must be registered before the asset is loaded as this type; the once-flag keeps
  // later calls from registering it again.
  static std::once_flag once;
  std::call_once(once,
                 [] { engine::Resources::RegisterJsonAsset<DefaultConfigValue>(ReadDefaultConfigValue); });
  return engine::Resources::Load<DefaultConfigValue>(RESOURCE_NAME);
}

// ---- the cache

CacheRemoteConfigData& CacheRemoteConfig::data() {
  if (!state().loaded) Load();
  return state().data;
}

void CacheRemoteConfig::Initialize() { data(); }

void CacheRemoteConfig::Load() {
  State& s = state();
  s.loaded = true;
  s.data = {};
  if (engine::Prefs::HasKey(PREF_KEY)) {
    std::string error;
    if (auto parsed = FromJson(engine::Prefs::GetString(PREF_KEY), &error)) {
      s.data = std::move(*parsed);
    } else {
      engine::Log::Errorf(
          "CacheRemoteConfig: the stored \"{}\" cannot be read ({}); it is dropped and rebuilt from "
          "\"DefaultConfigValue\"",
          PREF_KEY, engine::Log::Shown(error, 300));
      engine::Prefs::DeleteKey(PREF_KEY);
    }
  }
  // A readable stored text without entries, {"configData":{}}, also falls through to the defaults.
  // They are not written to the store here, so they are read again at each start until something
  // is saved.
  if (!s.data.configData.empty()) return;
  auto defaults = DefaultConfigValue::Load();
  if (!defaults) return;
  for (auto& v : defaults->configValues) {
    if (!s.data.configData.TryAdd(v.Key, v))
      engine::Log::Warningf(
          "DefaultConfigValue: the key \"{}\" is listed more than once; the first value is kept", v.Key);
  }
}

std::optional<CacheConfigValue> CacheRemoteConfig::GetConfig(const std::string& key) {
  if (const auto* v = data().configData.Find(key)) return *v;
  return std::nullopt;
}

void CacheRemoteConfig::OnFetchRemoteConfig(const void* /*sender*/, bool success) {
  // Loading comes before the assignment below. Otherwise the data() call inside Save could run the
  // first load and overwrite the fetched values with the stored ones. It also means that a failed
  // fetch still leaves a filled cache.
  auto& current = data();
  if (!success) return;
  // Built aside and swapped in, so that an enumeration failing part-way leaves the cache as it was.
  CacheRemoteConfigData fresh;
  for (auto& [key, value] : sandbox::RemoteConfig::DefaultInstance().AllValues())
    fresh.configData.Set(key, CacheConfigValue{key, value.StringValue()});
  current = std::move(fresh);
  Save();
}

void CacheRemoteConfig::Save() { engine::Prefs::SetString(PREF_KEY, ToJson(data())); }

std::string CacheRemoteConfig::ToJson(const CacheRemoteConfigData& d) {
  Json values = Json::object();
  for (auto& [key, v] : d.configData) values[key] = Json{{"Key", v.Key}, {"Data", v.Data}};
  // Invalid UTF-8 is written as the replacement character; the library's default handler would
  // throw, and one bad value would prevent the save.
  return Json{{"configData", std::move(values)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<CacheRemoteConfigData> CacheRemoteConfig::FromJson(const std::string& text,
                                                                 std::string* error) {
  auto fail = [error](std::string why) -> std::optional<CacheRemoteConfigData> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  Json j;
  try {
    j = engine::ParseJsonLimited<Json>(text);
  } catch (const std::exception& e) {
    return fail(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object() || !j.contains("configData") || !j["configData"].is_object())
    return fail("expected an object with an object 'configData'");
  CacheRemoteConfigData out;
  // One malformed entry rejects the whole document, so Load never works with a partly read cache.
  for (auto it = j["configData"].begin(); it != j["configData"].end(); ++it) {
    const Json& v = *it;
    if (!v.is_object() || !v.contains("Data") || !v["Data"].is_string() ||
        (v.contains("Key") && !v["Key"].is_string() && !v["Key"].is_null()))
      return fail("the value of '" + it.key() + "' is not a Key/Data pair of strings");
    CacheConfigValue c;
    // A missing or null "Key" takes the member name: {"a": {"Data": "1"}} gives Key "a".
    c.Key = v.contains("Key") && v["Key"].is_string() ? v["Key"].get<std::string>() : it.key();
    c.Data = v["Data"].get<std::string>();
    out.configData.Set(it.key(), std::move(c));
  }
  return out;
}

}  // namespace Brevant::FirebaseManagerNS
