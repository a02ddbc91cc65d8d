// The mediation stand-in's profile: how the simulated SDK behaves (latencies, fill, revenue, display
// failures, view times, reward timing, consent geography, the thread its reports arrive on). Read from
// the `mediation` section of the sandbox profile (assets/config/sandbox.json or --sandbox FILE), in the
// file's camelCase style:
//
//   "callbacksOnWorker": true, "offline": false,            (top level, shared by every stand-in)
//   "mediation": {
//     "initLatency": 1.5 | null | "never", "consentGeography": "Unknown" | "Gdpr" | "Other",
//     "consentFormError": "", "consentFormLatency": 0.5, "screenDensity": 1, "screenWidth": 1080,
//     "screenHeight": 1920, "callbackThread": "worker" | "main", "pauseAppOnFullscreen": false,
//     "simulatedViewer": true, "bannerWidth": 320, "bannerHeight": 50, "mrecWidth": 300, "mrecHeight": 250,
//     "revenueMin", "revenueMax", "fill", "loadErrorText", "showErrorText", "rewardAtSeconds": 14,
//                                                            (these five apply to every format)
//     "banner" | "mrec" | "interstitial" | "appOpen" | "rewarded": {
//       "fill", "loadLatencyMin", "loadLatencyMax", "viewSeconds", "showFailureRate", "revenueMin",
//       "revenueMax", "precisions": [..], "networks": [..], "clickRate", "refreshSeconds",
//       "loadErrorText" | "loadErrorTexts": [..], "showErrorText", "rewardAtSeconds" | "rewardOffset" } }
//
// Any missing member keeps its default; a member of the wrong type or out of range gives an error line
// and keeps its default; an unknown member gives a warning (usually a typo).
// Depends on: engine/core/Math, engine/log, nlohmann-json.
#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace sandbox::mediation {

// The ad formats of the SDK. Their record words are banner, mrec, interstitial, app_open, rewarded.
enum class AdKind { Banner = 0, MRec = 1, Interstitial = 2, AppOpen = 3, Rewarded = 4 };
inline constexpr int kAdKindCount = 5;
const char* RecordWord(AdKind kind);
// The kind of a record word, or nullopt.
std::optional<AdKind> KindFromWord(const std::string& word);
[[nodiscard]] constexpr bool IsFullscreen(AdKind k) {
  return k == AdKind::Interstitial || k == AdKind::AppOpen || k == AdKind::Rewarded;
}

// Consent-flow user geography as the SDK's configuration reports it.
enum class ConsentGeography { Unknown = 0, Gdpr = 1, Other = 2 };
const char* ToString(ConsentGeography g);  // "Unknown", "GDPR", "Other"

enum class CallbackThread { Worker, Main };

struct FormatProfile {
  float fillRate = 1.f;                          // share of loads that fill, 0..1
  float latencyMin = 0.5f, latencyMax = 2.f;     // seconds from a load to its report
  double revenueMin = 0.001, revenueMax = 0.01;  // USD per impression
  std::vector<std::string> precisions{"exact", "estimated", "publisher_defined"};
  std::vector<std::string> networks{"Sandbox Exchange", "Quillfeather Ads", "Marlow Media"};
  float displayFailureRate = 0.f;  // share of shows that fail to display
  float viewTime = 5.f;            // headless viewer: seconds from display to close
  float rewardOffset = -1.f;       // rewarded: reward report relative to the hide (s; < 0 before)
  float clickRate = 0.f;           // headless viewer: share of impressions clicked
  float refreshInterval = 30.f;    // banners and medium rectangles: seconds between loads; 0 off
  engine::Vector2 size{0, 0};      // banners and medium rectangles: size in screen pixels
  std::vector<std::string> errorMessages{"No Fill"};                // load failures
  std::vector<std::string> displayErrorMessages{"Display failed"};  // display failures
};

struct Profile {
  CallbackThread callbackThread = CallbackThread::Worker;
  std::optional<float> initLatency = 1.5f;  // seconds to the initialisation report; nullopt: never
  ConsentGeography geography = ConsentGeography::Other;
  std::string consentFormError;  // non-empty: the consent form completes with this error
  float consentFormLatency = 0.5f;
  float screenDensity = 1.f;
  int screenWidth = 0, screenHeight = 0;  // screen pixels for view placement; 0: the engine's screen
  bool offline = false;                   // every load fails as on a device without network
  bool pauseAppOnFullscreen = false;      // pause the app while a full-screen ad is up, as a phone does
  bool simulatedViewer = true;            // close full-screen ads after their view time (headless)
  std::array<FormatProfile, kAdKindCount> formats = DefaultFormats();

  [[nodiscard]] FormatProfile& format(AdKind k) { return formats[static_cast<int>(k)]; }
  [[nodiscard]] const FormatProfile& format(AdKind k) const { return formats[static_cast<int>(k)]; }

  static std::array<FormatProfile, kAdKindCount> DefaultFormats();
  // A profile from the `mediation` section (and the document's top-level `callbacksOnWorker` and
  // `offline` when `document` is given): defaults for what it leaves out. Problems are logged
  // ("sandbox profile: mediation.<path>: <why>") and leave the default in place.
  static Profile FromJson(const nlohmann::json& section, const nlohmann::json* document = nullptr);
};

}  // namespace sandbox::mediation
