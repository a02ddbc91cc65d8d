// The sandbox profile: how the stand-in vendor services behave in a run — latencies, statuses, failures,
// fill, view times, the callback thread and the network. Loaded from the asset "config/sandbox.json"
// (other profiles beside it: sandbox_nofill, sandbox_slow, sandbox_flaky, sandbox_offline) or from a file
// given with --sandbox. Every member is optional; what a file leaves out keeps the default documented at
// the field: how a stand-in behaves when no profile says otherwise. Times are seconds of engine real time.
//
// Bad input never stops the game: a file that cannot be read or parsed gives one error line and the
// defaults; a member of the wrong type gives an error line and keeps its default; an unknown member a
// warning (it is usually a typo); latencies below 0 and rates outside [0, 1] are clamped with a warning.
// Depends on: engine/log, engine/resources, nlohmann-json.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace sandbox {

struct AnalyticsProfile {
  double readyLatency = 0.3;  // the dependency check answers after this
  std::string dependencyStatus =
      "Available";  // or an error status: UnavailableMissing, UnavailableUpdaterequired...; or
                    // "exception": the check itself faults
};

struct InstallationsProfile {
  double latency = 0.1;  // the installations token request answers after this
  bool fail = false;     // the token request faults
};

struct MessagingProfile {
  double tokenDelay = 2.0;  // the registration token is issued this long after the services start
};

struct RemoteConfigProfile {
  double fetchLatency = 0.8;    // a fetch that goes to the server answers after this
  double cachedLatency = 0.05;  // a fetch served from the last fetched values answers after this
  double activateLatency = 0;   // activation answers after this (0: the next frame's delivery)
  // Failure of fetches that go to the server: "none", "error" (a service error with errorCode and
  // errorMessage) or "exception" (a plain exception with errorMessage).
  std::string failure = "none";
  double failRate = 1;  // share of fetches that fail when `failure` is not "none"
  int errorCode = 1;
  std::string errorMessage = "Remote Config fetch failed on demand of the sandbox profile";
  // The failure of a fetch while the network is unreachable (--offline, the script's network off).
  int offlineErrorCode = 2;
  std::string offlineErrorMessage = "Remote Config fetch failed: the device is offline";
};

struct AttributionProfile {
  double conversionLatency = 1.0;        // conversion data arrive this long after the SDK has started
  bool conversionFails = false;          // onConversionDataFail instead of the organic install payload
  bool purchaseConnectorThrows = false;  // the purchase connector's start-up throws
};

struct RecordProfile {
  int keepSessions = 200;  // the record keeps this many latest sessions (1 or more); older ones are removed
};

struct HapticsProfile {
  bool supported = true;  // the device can play the presets (they are recorded either way)
};

// One advertisement format of the mediation stand-in.
struct MediationFormatProfile {
  double fill = 1.0;            // share of loads that fill
  double loadLatencyMin = 0.5;  // a load answers after a time drawn from [min, max]
  double loadLatencyMax = 2.0;
  double viewSeconds = 5;      // full-screen formats: the simulated viewer closes the ad after this
  double showFailureRate = 0;  // share of shows that fail to display
};

struct MediationProfile {
  double initLatency = 1.5;
  std::string consentGeography = "Unknown";  // Unknown, Gdpr, Other
  double screenDensity = 1;
  int bannerWidth = 320, bannerHeight = 50;
  int mrecWidth = 300, mrecHeight = 250;
  double revenueMin = 0.0001, revenueMax = 0.02;  // USD per impression
  std::string loadErrorText = "No fill";
  std::string showErrorText = "Ad failed to display";
  MediationFormatProfile banner, mrec, interstitial, appOpen;
  MediationFormatProfile rewarded{1.0, 0.5, 2.0, 15, 0};
  double rewardAtSeconds = 14;  // rewarded: the reward is granted this far into the view
};

struct Profile {
  std::string name = "default";   // the file stem it came from
  bool callbacksOnWorker = true;  // callbacks on the sandbox worker thread (false: the main thread)
  bool offline = false;           // every service behaves as on a device without network
  AnalyticsProfile analytics;
  InstallationsProfile installations;
  MessagingProfile messaging;
  RemoteConfigProfile remoteConfig;
  AttributionProfile attribution;
  HapticsProfile haptics;
  MediationProfile mediation;
  RecordProfile record;
  // The whole document as read (empty object for the defaults), for services that add settings of their own.
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();

  // Parses a profile document; problems are logged and leave the defaults.
  static Profile FromJson(const nlohmann::ordered_json& json, const std::string& name = "profile");
  // Reads a profile file from disk (--sandbox FILE); nullopt (with an error line) when it cannot be read
  // or is not JSON.
  static std::optional<Profile> FromFile(const std::string& path);
  // The default profile asset "config/sandbox.json" through the resources' file access; the coded
  // defaults (with an error line) when it is missing or broken.
  static Profile FromAssets(const std::string& logicalPath = "config/sandbox");
};

}  // namespace sandbox
