/*
 * Turns the parsed JSON of the mediation settings into a Profile, starting from built-in defaults
 * and replacing only what the JSON validly sets. FromJson wraps the section in a Reader, which
 * checks the type of each member, logs what it refuses and, when destroyed, warns about keys that
 * were not asked for. Values are layered: defaults, the document's top level, section-wide values,
 * then each format's own object, so a later layer wins. Small lookups translate ad kinds to and
 * from their record words.
 */
#include "sandbox/mediation/MediationProfile.h"

#include <cctype>
#include <set>

#include "engine/log/Log.h"

namespace sandbox::mediation {
namespace {

// Indexed by the numeric value of AdKind, so the order must follow the enum; a new kind needs an
// entry here and in kSections.
const char* const kWords[kAdKindCount] = {"banner", "mrec", "interstitial", "app_open", "rewarded"};

// The JSON keys of the formats, in the same order. Only app-open differs from its record word:
// appOpen here, app_open there.
const char* const kSections[kAdKindCount] = {"banner", "mrec", "interstitial", "appOpen", "rewarded"};

// Reads the members of one object, logging what does not fit; warns about members it was never asked for.
class Reader {
 public:
  // Keeps a reference to the object, not a copy, so the JSON must outlive the reader. The path is
  // the prefix put before keys in log lines, such as "banner.".
  Reader(const nlohmann::json& obj, std::string path) : _obj(obj), _path(std::move(path)) {}
  ~Reader() {
    // Only objects have iterator keys; asking for one on another type would throw inside a
    // destructor and end the program.
    if (!_obj.is_object()) return;
    for (auto it = _obj.begin(); it != _obj.end(); ++it)
      if (!_known.count(it.key()))
        engine::Log::Warningf("sandbox profile: unknown setting 'mediation.{}{}'", _path, it.key());
  }
  // A copy would warn a second time about the same keys when it is destroyed.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  const nlohmann::json* Member(const char* key) {
    // Marked as known before the lookup, so a member that is present but refused gets the error
    // line of Read and not an unknown-setting warning as well.
    _known.insert(key);
    if (!_obj.is_object()) return nullptr;
    auto it = _obj.find(key);
    return it == _obj.end() ? nullptr : &*it;
  }
  // The shared path of the typed readers below. It returns true only if the member exists and
  // passes the check, and only then runs `get`, so in every other case the caller's variable keeps
  // its earlier value. `get` may rely on the type the check accepted.
  template <typename Check, typename Get>
  bool Read(const char* key, Check check, Get get, const char* expected) {
    const nlohmann::json* v = Member(key);
    if (!v) return false;
    if (!check(*v)) {
      engine::Log::Errorf("sandbox profile: mediation.{}{}: expected {}, kept the default", _path, key,
                          expected);
      return false;
    }
    get(*v);
    return true;
  }
  // Both bounds are inclusive and compared as double, before narrowing to float. The default lower
  // bound refuses negatives, so a signed offset has to pass its own range.
  bool Float(const char* key, float& out, float lo = 0.f, float hi = 1e9f) {
    return Read(
        key,
        [&](const nlohmann::json& v) {
          return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi;
        },
        [&](const nlohmann::json& v) { out = v.get<float>(); }, "a number in range");
  }
  void Double(const char* key, double& out) {
    Read(
        key, [](const nlohmann::json& v) { return v.is_number() && v.get<double>() >= 0; },
        [&](const nlohmann::json& v) { out = v.get<double>(); }, "a number >= 0");
  }
  void Bool(const char* key, bool& out) {
    Read(
        key, [](const nlohmann::json& v) { return v.is_boolean(); },
        [&](const nlohmann::json& v) { out = v.get<bool>(); }, "true or false");
  }
  void Int(const char* key, int& out) {
    Read(
        key,
        [](const nlohmann::json& v) {
          // Tested on 64 bits, so a number too wide for int is refused instead of wrapping into a
          // plausible size. 1 to 99999 pass; 0 does not.
          return v.is_number_integer() && v.get<int64_t>() > 0 && v.get<int64_t>() < 100000;
        },
        [&](const nlohmann::json& v) { out = v.get<int>(); }, "a whole number of pixels");
  }
  void String(const char* key, std::string& out) {
    // Null is accepted and means an empty text.
    Read(
        key, [](const nlohmann::json& v) { return v.is_string() || v.is_null(); },
        [&](const nlohmann::json& v) { out = v.is_null() ? "" : v.get<std::string>(); }, "a string");
  }
  // One text, or a non-empty list of texts.
  void Texts(const char* key, std::vector<std::string>& out) {
    Read(
        key,
        [](const nlohmann::json& v) {
          if (v.is_string()) return true;
          // An empty list is refused, so a list taken from the JSON has at least one entry.
          if (!v.is_array() || v.empty()) return false;
          for (auto& e : v)
            if (!e.is_string()) return false;
          return true;
        },
        [&](const nlohmann::json& v) {
          out = v.is_string() ? std::vector<std::string>{v.get<std::string>()}
                              : v.get<std::vector<std::string>>();
        },
        "a string or a non-empty list of strings");
  }

 private:
  const nlohmann::json& _obj;
  std::string _path;
  std::set<std::string> _known;
};

// The members that apply to one format, from the section itself (every format) or the format's object.
void ReadFormat(Reader& r, FormatProfile& f, bool fullscreen, AdKind kind) {
  r.Float("fill", f.fillRate, 0.f, 1.f);
  r.Float("loadLatencyMin", f.latencyMin);
  r.Float("loadLatencyMax", f.latencyMax);
  r.Double("revenueMin", f.revenueMin);
  r.Double("revenueMax", f.revenueMax);
  r.Texts("precisions", f.precisions);
  r.Texts("networks", f.networks);
  r.Float("clickRate", f.clickRate, 0.f, 1.f);
  r.Texts("loadErrorText", f.errorMessages);
  // Two spellings fill the same list; if both are given, this later one wins.
  r.Texts("loadErrorTexts", f.errorMessages);
  if (fullscreen) {
    r.Float("viewSeconds", f.viewTime);
    r.Float("showFailureRate", f.displayFailureRate, 0.f, 1.f);
    r.Texts("showErrorText", f.displayErrorMessages);
  } else {
    // A key not read for this kind stays unknown to the reader: refreshSeconds inside
    // interstitial, for example, ends in a warning.
    r.Float("refreshSeconds", f.refreshInterval);
  }
  if (kind == AdKind::Rewarded) {
    // The reward is given either as a time into the view or as an offset from the close.
    float at = -1;
    // Needs viewSeconds to be read already: 14 with a view of 20 s gives an offset of -6. If
    // rewardOffset is valid too, it overwrites this.
    if (r.Float("rewardAtSeconds", at)) f.rewardOffset = at - f.viewTime;
    r.Float("rewardOffset", f.rewardOffset, -1e6f, 1e6f);
  }
}

// Whether a format's own object sets its reward time (which then wins over the section-wide one).
bool OwnSetsReward(const nlohmann::json& section, const char* name) {
  auto it = section.find(name);
  // Presence alone counts here, whatever the type of the value.
  return it != section.end() && it->is_object() &&
         (it->contains("rewardAtSeconds") || it->contains("rewardOffset"));
}

}  // namespace

const char* RecordWord(AdKind kind) {
  const int i = static_cast<int>(kind);
  // A number outside the enum gives an empty word instead of reading past the table.
  return i >= 0 && i < kAdKindCount ? kWords[i] : "";
}

// Matches exactly, case included: app_open is found, appOpen is not.
std::optional<AdKind> KindFromWord(const std::string& word) {
  for (int i = 0; i < kAdKindCount; ++i)
    if (word == kWords[i]) return static_cast<AdKind>(i);
  return std::nullopt;
}

const char* ToString(ConsentGeography g) {
  switch (g) {
    case ConsentGeography::Gdpr:
      return "GDPR";
    case ConsentGeography::Other:
      return "Other";
    case ConsentGeography::Unknown:
      break;
  }
  return "Unknown";
}

// Sets only what differs by format; the rest comes from the member initialisers of FormatProfile.
// Full-screen formats keep a size of 0 by 0.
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

Profile Profile::FromJson(const nlohmann::json& section, const nlohmann::json* document) {
  Profile p;
  // Applied before the early returns below, so both top-level switches count even without a
  // mediation section. A value that is not a boolean is passed over without a log line.
  if (document && document->is_object()) {
    if (auto it = document->find("callbacksOnWorker"); it != document->end() && it->is_boolean())
      p.callbackThread = it->get<bool>() ? CallbackThread::Worker : CallbackThread::Main;
    if (auto it = document->find("offline"); it != document->end() && it->is_boolean())
      p.offline = it->get<bool>();
  }
  if (section.is_null()) return p;
  if (!section.is_object()) {
    engine::Log::Error("sandbox profile: mediation: expected an object, using the defaults");
    return p;
  }
  Reader r(section, "");
  // Read after callbacksOnWorker, so a valid callbackThread in the section overrides it.
  r.Read(
      "callbackThread", [](const nlohmann::json& v) { return v == "worker" || v == "main"; },
      [&](const nlohmann::json& v) {
        p.callbackThread = v == "main" ? CallbackThread::Main : CallbackThread::Worker;
      },
      "\"worker\" or \"main\"");
  r.Read(
      "initLatency",
      [](const nlohmann::json& v) {
        return v.is_null() || v == "never" || (v.is_number() && v.get<double>() >= 0);
      },
      [&](const nlohmann::json& v) {
        // Null and "never" both clear the latency, which means no initialisation report at all.
        if (v.is_number())
          p.initLatency = v.get<float>();
        else
          p.initLatency.reset();
      },
      "a number of seconds, \"never\" or null");
  r.Read(
      "consentGeography",
      [](const nlohmann::json& v) {
        if (!v.is_string()) return false;
        std::string g = v.get<std::string>();
        // Case is ignored, so "GDPR" and "Gdpr" are the same. The cast to unsigned char is needed
        // because tolower is undefined for negative char values.
        for (auto& c : g) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return g == "gdpr" || g == "other" || g == "unknown";
      },
      [&](const nlohmann::json& v) {
        std::string g = v.get<std::string>();
        for (auto& c : g) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        p.geography = g == "gdpr" ? ConsentGeography::Gdpr
                                  : (g == "other" ? ConsentGeography::Other : ConsentGeography::Unknown);
      },
      "\"Unknown\", \"Gdpr\" or \"Other\"");
  r.String("consentFormError", p.consentFormError);
  r.Float("consentFormLatency", p.consentFormLatency);
  r.Float("screenDensity", p.screenDensity, 0.f, 16.f);
  r.Int("screenWidth", p.screenWidth);
  r.Int("screenHeight", p.screenHeight);
  r.Bool("pauseAppOnFullscreen", p.pauseAppOnFullscreen);
  r.Bool("simulatedViewer", p.simulatedViewer);
  // Sizes are whole pixels in the JSON but floats in the profile. Starting from the defaults lets
  // a missing or refused side keep its value, such as 320 by 50 for a banner.
  int bw = static_cast<int>(p.format(AdKind::Banner).size.x),
      bh = static_cast<int>(p.format(AdKind::Banner).size.y);
  int mw = static_cast<int>(p.format(AdKind::MRec).size.x),
      mh = static_cast<int>(p.format(AdKind::MRec).size.y);
  r.Int("bannerWidth", bw);
  r.Int("bannerHeight", bh);
  r.Int("mrecWidth", mw);
  r.Int("mrecHeight", mh);
  p.format(AdKind::Banner).size = {static_cast<float>(bw), static_cast<float>(bh)};
  p.format(AdKind::MRec).size = {static_cast<float>(mw), static_cast<float>(mh)};

  // Section-wide values apply to every format; each format's own object goes on top.
  float fill = -1, rewardAt = -1;
  // -1 marks a value that was not given; the readers used here accept nothing below 0, so it
  // cannot come from the JSON. An empty list plays the same part for the texts.
  double revenueMin = -1, revenueMax = -1;
  std::vector<std::string> loadErrors, showErrors;
  r.Float("fill", fill, 0.f, 1.f);
  r.Double("revenueMin", revenueMin);
  r.Double("revenueMax", revenueMax);
  r.Texts("loadErrorText", loadErrors);
  r.Texts("showErrorText", showErrors);
  r.Float("rewardAtSeconds", rewardAt);
  for (int i = 0; i < kAdKindCount; ++i) {
    const auto kind = static_cast<AdKind>(i);
    FormatProfile& f = p.formats[static_cast<size_t>(i)];
    if (fill >= 0) f.fillRate = fill;
    if (revenueMin >= 0) f.revenueMin = revenueMin;
    if (revenueMax >= 0) f.revenueMax = revenueMax;
    if (!loadErrors.empty()) f.errorMessages = loadErrors;
    if (!showErrors.empty()) f.displayErrorMessages = showErrors;
    // Asking for the member also marks the format's name as known to the outer reader, which would
    // otherwise warn about it.
    if (const nlohmann::json* own = r.Member(kSections[i])) {
      if (!own->is_object()) {
        engine::Log::Errorf("sandbox profile: mediation.{}: expected an object, kept the defaults",
                            kSections[i]);
      } else {
        // Its warnings about unknown keys come out at the end of this block, prefixed with the
        // format's name.
        Reader fr(*own, std::string(kSections[i]) + ".");
        ReadFormat(fr, f, IsFullscreen(kind), kind);
      }
    }
    // Done after the format's own object, because the offset depends on the final viewSeconds: 14
    // with a rewarded view of 30 s gives -16.
    if (kind == AdKind::Rewarded && rewardAt >= 0 && !(OwnSetsReward(section, kSections[i])))
      f.rewardOffset = rewardAt - f.viewTime;
    // One limit alone can cause this: a loadLatencyMin of 3 against the default maximum of 2 makes
    // both 3.
    if (f.latencyMax < f.latencyMin) {
      engine::Log::Errorf(
          "sandbox profile: mediation.{}: loadLatencyMax is below loadLatencyMin; using the minimum",
          kSections[i]);
      f.latencyMax = f.latencyMin;
    }
    // Raised without a log line: a section-wide revenueMin of 0.02 lifts the banner maximum from
    // 0.001 to 0.02.
    if (f.revenueMax < f.revenueMin) f.revenueMax = f.revenueMin;
  }
  return p;
}

}  // namespace sandbox::mediation
