// The mediation SDK stand-in. It offers what the ads manager's adapter and the game's medium rectangle
// pass to a mediation SDK and rely on: initialisation report, user id, consent geography and consent
// form, banner and medium-rectangle views (create at a position, destroy, show, hide, extra parameters,
// layout rectangle, screen density), interstitial, app-open and rewarded ads (load, ready, show), their
// reports, and the mediation debugger.
//
// It behaves like a live SDK: loads answer after a latency with fill or no fill, views refresh on an
// interval and report a revenue per impression, full-screen ads report display then hide (the reward at
// a set offset around the hide), and reports arrive on a worker thread (profile "callback_thread").
// Every latency runs on the engine clock's real time (virtual when headless). At the start of each frame
// the stand-in hands the reports that fell due to its worker thread and waits until they are delivered,
// so callbacks truly come from another thread and a run with the same seed is still identical.
// Headless, a simulated viewer closes full-screen ads after their view time; a window view takes over
// with SetInteractiveViewer(true) and closes them through CloseFullscreen().
//
// Every call and report is recorded (format word, call word, ad unit, a JSON detail) in the `mediation`
// table of the sandbox record (sandbox.sqlite3), and kept in memory for the debugger and tests.
//
// Threads: every call may come from any thread; state is guarded by one lock that is never held while a
// client callback runs. Application pause/resume around full-screen ads is raised on the main thread.
// A Statics reset stops the worker, forgets every ad, view and listener and goes back to the shared
// sandbox profile.
// Depends on: engine (clock, events, application, log, random, render), sandbox (profile, record).
#pragma once
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/log/Log.h"
#include "sandbox/mediation/MediationProfile.h"

namespace sandbox::mediation {

// Where a banner or medium rectangle sits on the screen.
enum class ViewPosition {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  Centered = 3,
  CenterLeft = 4,
  CenterRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};

// What a report says about the ad it concerns.
struct AdInfo {
  std::string adUnitIdentifier;
  AdKind kind = AdKind::Interstitial;
  std::string networkName;
  std::string placement;
  double revenue = 0;  // USD of this impression
  std::string revenuePrecision;
};

struct ErrorInfo {
  int code = 0;
  std::string message;
};

struct Reward {
  std::string label = "reward";
  int amount = 1;
};

struct SdkConfiguration {
  ConsentGeography consentFlowUserGeography = ConsentGeography::Unknown;
};

// One report event. A listener that throws is logged and the listeners after it still get the report:
// one failing client must not cost the others (the ads manager) a load or a display.
template <typename... Args>
class ReportEvent : public engine::Event<Args...> {
 public:
  using Handler = typename engine::Event<Args...>::Handler;
  engine::Subscription Add(Handler handler) {
    return engine::Event<Args...>::Add([handler = std::move(handler)](Args... args) {
      try {
        if (handler) handler(args...);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("mediation: a report listener threw: ") + e.what());
      } catch (...) {
        engine::Log::Error("mediation: a report listener threw an unknown exception");
      }
    });
  }
  engine::Subscription operator+=(Handler handler) { return Add(std::move(handler)); }
};

// The reports of one ad format. Listeners are called on the callback thread of the profile.
struct Reports {
  ReportEvent<const std::string&, const AdInfo&> onLoaded;
  ReportEvent<const std::string&, const ErrorInfo&> onLoadFailed;
  ReportEvent<const std::string&, const AdInfo&> onDisplayed;
  ReportEvent<const std::string&, const ErrorInfo&, const AdInfo&> onDisplayFailed;
  ReportEvent<const std::string&, const AdInfo&> onClicked;
  ReportEvent<const std::string&, const AdInfo&> onHidden;
  ReportEvent<const std::string&, const AdInfo&> onRevenuePaid;
  ReportEvent<const std::string&, const Reward&, const AdInfo&> onRewardReceived;  // rewarded only
  ReportEvent<const std::string&, const AdInfo&> onExpanded;   // views: the ad opened over the app
  ReportEvent<const std::string&, const AdInfo&> onCollapsed;  // views: and closed again
};

// One recorded call or report. `format` is a record word or "" for SDK-wide calls.
struct RecordRow {
  double time = 0;  // real seconds since start
  std::string format;
  std::string call;
  std::string adUnit;
  nlohmann::json detail = nlohmann::json::object();
};

// The full-screen ad on screen, for the views.
struct FullscreenAd {
  AdKind kind = AdKind::Interstitial;
  std::string adUnit;
  AdInfo info;
  double displayedAt = 0;  // real seconds
  double closableAt = 0;   // the close button appears (the countdown ends)
  double rewardAt = -1;    // rewarded: when the reward is granted (-1: at the hide, or none)
  bool rewardGranted = false;
};

// A banner or medium rectangle, for the views and the debugger.
struct ViewAd {
  AdKind kind = AdKind::Banner;
  std::string adUnit;
  ViewPosition position = ViewPosition::BottomCenter;
  engine::Rect rect;  // screen pixels, origin bottom left
  bool visible = false;
  bool loaded = false;
  std::string network;
};

// One ad unit as the mediation debugger lists it.
struct UnitStatus {
  AdKind kind = AdKind::Interstitial;
  std::string adUnit;
  std::string state;       // idle, loading, ready, showing, visible, hidden
  std::string lastResult;  // the last report
  std::string network;
  double revenue = 0;  // USD paid so far
  int impressions = 0;
};

class Mediation {
 public:
  // ---- profile
  // The profile in force: the `mediation` section of the shared sandbox profile (--sandbox FILE or the
  // asset "config/sandbox.json", see sandbox/Sandbox.h), unless SetProfile set one until the next reset.
  static void SetProfile(Profile profile);
  static Profile GetProfile();

  // ---- SDK-wide
  static engine::Event<const SdkConfiguration&>& onInitialized();
  static void Initialize();
  [[nodiscard]] static bool IsInitialized();
  static void SetUserId(const std::string& userId);
  [[nodiscard]] static std::string UserId();
  // The configuration of the initialisation report (geography Unknown before it).
  [[nodiscard]] static SdkConfiguration Configuration();
  // Shows the consent form for an existing user; onCompleted receives the error, or nullopt.
  static void ShowConsentForm(std::function<void(const std::optional<ErrorInfo>&)> onCompleted);
  static void ShowDebugger();
  static void HideDebugger();
  [[nodiscard]] static bool IsDebuggerShown();
  [[nodiscard]] static float ScreenDensity();
  [[nodiscard]] static engine::Vector2 ScreenSize();

  // ---- banners and medium rectangles
  // Creates (or re-creates) the view of an ad unit, hidden, and starts loading it.
  static void CreateView(AdKind kind, const std::string& adUnit, ViewPosition position);
  static void DestroyView(AdKind kind, const std::string& adUnit);
  static void ShowView(AdKind kind, const std::string& adUnit);
  static void HideView(AdKind kind, const std::string& adUnit);
  static void SetViewExtraParameter(AdKind kind, const std::string& adUnit, const std::string& key,
                                    const std::string& value);
  // The view's rectangle in screen pixels × density (origin bottom left); empty when there is no view.
  [[nodiscard]] static engine::Rect ViewLayout(AdKind kind, const std::string& adUnit);

  // ---- interstitial, app-open, rewarded
  static void Load(AdKind kind, const std::string& adUnit);
  [[nodiscard]] static bool IsReady(AdKind kind, const std::string& adUnit);
  static void Show(AdKind kind, const std::string& adUnit, const std::string& placement = {},
                   const std::string& customData = {});

  static Reports& ReportsOf(AdKind kind);

  // ---- the viewer (window views, tests)
  [[nodiscard]] static std::optional<FullscreenAd> Fullscreen();
  // Closes the full-screen ad (its close button). Refused before closableAt unless forced.
  static bool CloseFullscreen(bool force = false);
  // A tap on the full-screen ad, or on a view.
  static void ClickFullscreen();
  static void ClickView(AdKind kind, const std::string& adUnit);
  // True: full-screen ads wait for CloseFullscreen (a window shows them); false: the simulated viewer.
  static void SetInteractiveViewer(bool interactive);
  [[nodiscard]] static std::vector<ViewAd> Views();
  // The same into `out`, reusing its storage (a frame's view sync).
  static void Views(std::vector<ViewAd>& out);
  // Grows with every change of what Fullscreen(), Views() and IsDebuggerShown() answer, the screen size
  // aside (a view's rectangle follows it when the profile sets none): a viewer that saw the same count
  // shows it already.
  [[nodiscard]] static uint64_t ViewerSerial();

  // ---- tests and scenarios: the next loads of a format take these outcomes before drawing their own.
  static void QueueLoadOutcome(AdKind kind, bool filled, std::optional<float> latency = std::nullopt,
                               std::string errorMessage = {});

  // ---- fault injection (tests, fault runs): what a misbehaving SDK may do.
  enum class Injected { Loaded, LoadFailed, Displayed, DisplayFailed, Clicked, Hidden, RevenuePaid, Reward };
  // Delivers `count` reports of one kind for `adUnit` (known to the SDK or not) in the next frame, as one
  // batch on the callback thread, whatever state the ad is in. Recorded as one "injected" row.
  static void InjectReports(AdKind kind, Injected report, const std::string& adUnit, int count = 1);
  // While on, loads of `kind` are accepted and never answer; such a load keeps its ad unit in flight for
  // good (until a reset), so later loads of that unit are ignored as a live SDK would.
  static void SetLoadsNeverAnswer(AdKind kind, bool never);

  // ---- debugger and record
  [[nodiscard]] static std::vector<UnitStatus> Units();
  [[nodiscard]] static std::vector<RecordRow> Record();
  // Rows of one format word and call word ("" matches any).
  [[nodiscard]] static std::vector<RecordRow> Record(const std::string& format, const std::string& call);
  // Receives every row as it is recorded (under the stand-in's lock: keep it quick, do not call back).
  static void SetRecordSink(std::function<void(const RecordRow&)> sink);

  // Delivers what fell due; the world's frame start calls it (installed on first use).
  static void Pump();
  // Reports delivered on the calling thread whatever the profile says (the simulator: Pump waits for the
  // worker's batch either way, so what the listeners see and its order are the same). Kept across resets.
  static void SetReportsOnCallingThread(bool on);
  // Reports still scheduled (tests).
  [[nodiscard]] static size_t PendingCount();
};

}  // namespace sandbox::mediation
