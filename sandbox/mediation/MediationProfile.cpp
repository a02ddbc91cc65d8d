#include "sandbox/mediation/MediationProfile.h"

#include "engine/log/Log.h"

namespace sandbox::mediation {
namespace {

const char* const kWords[kAdKindCount] = {"banner", "mrec", "interstitial", "app_open", "rewarded"};

// Reads one member into `out` when present and of the right type; otherwise an error line.
class Reader {
 public:
  Reader(const nlohmann::json& obj, std::string path) : _obj(obj), _path(std::move(path)) {}

  template <typename Check, typename Get>
  void Read(const char* key, Check check, Get get, const char* expected) {
    if (!_obj.is_object()) return;
    auto it = _obj.find(key);
    if (it == _obj.end()) return;
    if (!check(*it)) {
      engine::Log::Errorf("sandbox profile: mediation.{}{}: expected {}, kept the default", _path, key, expected);
      return;
    }
    get(*it);
  }
  void Float(const char* key, float& out, float lo = 0.f, float hi = 1e9f) {
    Read(
        key, [&](const nlohmann::json& v) { return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi; },
        [&](const nlohmann::json& v) { out = v.get<float>(); }, "a number in range");
  }
  void Double(const char* key, double& out) {
    Read(
        key, [](const nlohmann::json& v) { return v.is_number() && v.get<double>() >= 0; },
        [&](const nlohmann::json& v) { out = v.get<double>(); }, "a number >= 0");
  }
  void Bool(const char* key, bool& out) {
    Read(key, [](const nlohmann::json& v) { return v.is_boolean(); },
         [&](const nlohmann::json& v) { out = v.get<bool>(); }, "true or false");
  }
  void String(const char* key, std::string& out) {
    Read(key, [](const nlohmann::json& v) { return v.is_string() || v.is_null(); },
         [&](const nlohmann::json& v) { out = v.is_null() ? "" : v.get<std::string>(); }, "a string");
  }
  void Strings(const char* key, std::vector<std::string>& out) {
    Read(
        key,
        [](const nlohmann::json& v) {
          if (!v.is_array() || v.empty()) return false;
          for (auto& e : v)
            if (!e.is_string()) return false;
          return true;
        },
        [&](const nlohmann::json& v) { out = v.get<std::vector<std::string>>(); }, "a non-empty list of strings");
  }
  // A [min, max] pair, or one number for both.
  template <typename T>
  void Range(const char* key, T& lo, T& hi) {
    Read(
        key,
        [](const nlohmann::json& v) {
          if (v.is_number()) return v.get<double>() >= 0;
          return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() && v[0].get<double>() >= 0 &&
                 v[1].get<double>() >= v[0].get<double>();
        },
        [&](const nlohmann::json& v) {
          if (v.is_number()) {
            lo = hi = v.get<T>();
          } else {
            lo = v[0].get<T>();
            hi = v[1].get<T>();
          }
        },
        "a number or [min, max] with 0 <= min <= max");
  }
  void Size(const char* key, engine::Vector2& out) {
    Read(
        key,
        [](const nlohmann::json& v) {
          return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() && v[0].get<double>() > 0 &&
                 v[1].get<double>() > 0;
        },
        [&](const nlohmann::json& v) { out = {v[0].get<float>(), v[1].get<float>()}; }, "[width, height] > 0");
  }

 private:
  const nlohmann::json& _obj;
  std::string _path;
};

}  // namespace

const char* RecordWord(AdKind kind) {
  const int i = static_cast<int>(kind);
  return i >= 0 && i < kAdKindCount ? kWords[i] : "";
}

std::optional<AdKind> KindFromWord(const std::string& word) {
  for (int i = 0; i < kAdKindCount; ++i)
    if (word == kWords[i]) return static_cast<AdKind>(i);
  return std::nullopt;
}

const char* ToString(ConsentGeography g) {
  switch (g) {
    case ConsentGeography::Gdpr: return "GDPR";
    case ConsentGeography::Other: return "Other";
    case ConsentGeography::Unknown: break;
  }
  return "Unknown";
}

std::array<FormatProfile, kAdKindCount> Profile::DefaultFormats() {
  std::array<FormatProfile, kAdKindCount> f{};
  auto& banner = f[static_cast<int>(AdKind::Banner)];
  banner.revenueMin = 0.0001;
  banner.revenueMax = 0.001;
  banner.size = {320, 50};
  auto& mrec = f[static_cast<int>(AdKind::MRec)];
  mrec.revenueMin = 0.0002;
  mrec.revenueMax = 0.002;
  mrec.size = {300, 250};
  auto& inter = f[static_cast<int>(AdKind::Interstitial)];
  inter.revenueMin = 0.002;
  inter.revenueMax = 0.02;
  inter.viewTime = 5.f;
  auto& open = f[static_cast<int>(AdKind::AppOpen)];
  open.revenueMin = 0.001;
  open.revenueMax = 0.01;
  open.viewTime = 5.f;
  auto& rewarded = f[static_cast<int>(AdKind::Rewarded)];
  rewarded.revenueMin = 0.005;
  rewarded.revenueMax = 0.03;
  rewarded.viewTime = 15.f;
  rewarded.rewardOffset = -1.f;  // the reward at 14 s of a 15 s view
  return f;
}

Profile Profile::FromJson(const nlohmann::json& section) {
  Profile p;
  if (section.is_null()) return p;
  if (!section.is_object()) {
    engine::Log::Error("sandbox profile: mediation: expected an object, using the defaults");
    return p;
  }
  Reader r(section, "");
  r.Read(
      "callback_thread", [](const nlohmann::json& v) { return v == "worker" || v == "main"; },
      [&](const nlohmann::json& v) { p.callbackThread = v == "main" ? CallbackThread::Main : CallbackThread::Worker; },
      "\"worker\" or \"main\"");
  r.Read(
      "init_latency",
      [](const nlohmann::json& v) { return v.is_null() || v == "never" || (v.is_number() && v.get<double>() >= 0); },
      [&](const nlohmann::json& v) {
        if (v.is_number())
          p.initLatency = v.get<float>();
        else
          p.initLatency.reset();
      },
      "a number of seconds, \"never\" or null");
  r.Read(
      "geography", [](const nlohmann::json& v) { return v == "gdpr" || v == "other" || v == "unknown"; },
      [&](const nlohmann::json& v) {
        p.geography = v == "gdpr" ? ConsentGeography::Gdpr
                                  : (v == "other" ? ConsentGeography::Other : ConsentGeography::Unknown);
      },
      "\"gdpr\", \"other\" or \"unknown\"");
  r.String("consent_form_error", p.consentFormError);
  r.Float("consent_form_latency", p.consentFormLatency);
  r.Float("screen_density", p.screenDensity, 0.f, 16.f);
  r.Read(
      "screen_size",
      [](const nlohmann::json& v) {
        return v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer() &&
               v[0].get<int>() > 0 && v[1].get<int>() > 0;
      },
      [&](const nlohmann::json& v) {
        p.screenWidth = v[0].get<int>();
        p.screenHeight = v[1].get<int>();
      },
      "[width, height] in whole pixels");
  r.Bool("pause_app_on_fullscreen", p.pauseAppOnFullscreen);
  r.Bool("simulated_viewer", p.simulatedViewer);

  if (auto it = section.find("formats"); it != section.end()) {
    if (!it->is_object()) {
      engine::Log::Error("sandbox profile: mediation.formats: expected an object, kept the defaults");
    } else {
      for (auto& [name, value] : it->items()) {
        auto kind = KindFromWord(name);
        if (!kind) {
          engine::Log::Errorf("sandbox profile: mediation.formats.{}: unknown format, ignored", name);
          continue;
        }
        if (!value.is_object()) {
          engine::Log::Errorf("sandbox profile: mediation.formats.{}: expected an object, kept the defaults", name);
          continue;
        }
        FormatProfile& f = p.format(*kind);
        Reader fr(value, "formats." + name + ".");
        fr.Float("fill_rate", f.fillRate, 0.f, 1.f);
        fr.Range("latency", f.latencyMin, f.latencyMax);
        fr.Range("revenue", f.revenueMin, f.revenueMax);
        fr.Strings("precisions", f.precisions);
        fr.Strings("networks", f.networks);
        fr.Float("display_failure_rate", f.displayFailureRate, 0.f, 1.f);
        fr.Float("view_time", f.viewTime);
        fr.Float("reward_offset", f.rewardOffset, -1e6f, 1e6f);
        fr.Float("click_rate", f.clickRate, 0.f, 1.f);
        fr.Float("refresh_interval", f.refreshInterval);
        fr.Size("size", f.size);
        fr.Strings("error_messages", f.errorMessages);
        fr.Strings("display_error_messages", f.displayErrorMessages);
      }
    }
  }
  return p;
}

}  // namespace sandbox::mediation
