// The mediation stand-in's engine room; the views' drawing lives in MediationViews.cpp and the profile
// reader in MediationProfile.cpp. Sections, in order:
//   internals   the reporting worker thread, the per-unit state (State, S()), the random stream, following
//               the shared sandbox profile, hooking Pump into the frame
//   loads       what a load answers (DrawLoad), why it cannot (LoadBlocker), the failed report
//   views       banner and medium-rectangle views: layout, refresh, revenue per impression
//   full-screen hide and reward scheduling, display failures; the reset of the process state
//   ---- profile, SDK-wide, views, full-screen, viewer, fault injection, debugger and record, the frame:
//               the public calls of Mediation, in the order of the header
#include "sandbox/mediation/Mediation.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/Threads.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/Graphics.h"
#include "engine/time/Time.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/DueList.h"
#include "sandbox/Sandbox.h"
#include "sandbox/record/Record.h"

namespace sandbox::mediation {
namespace {

// ---- internals

using Job = std::function<void()>;

// What a due item produces: effects on the main thread (application pause/resume), then reports for the
// callback thread.
struct Outcome {
  // Run by Pump on its own thread, before the reports of the same item and outside the state lock.
  std::vector<Job> mainEffects;
  // Run after the lock is released, so each job captures copies of what it reports, not references
  // into the state.
  std::vector<Job> reports;
};

// One scheduled step. The due time is in seconds since startup; seq rises with every Schedule and
// so tells which of two steps with equal due times was asked for first.
struct Pending {
  double due = 0;
  uint64_t seq = 0;
  std::function<void(Outcome&)> run;  // called under the state lock
};

// The thread that calls the clients' listeners. The frame hands it a batch and waits for it.
class Worker {
 public:
  // A std::thread that is still joinable when destroyed ends the process, hence the Stop.
  ~Worker() { Stop(); }
  // Returns when the whole batch has run, which is why a pointer to the caller's vector is enough.
  // There is one batch slot, so calls must not overlap. The caller must not hold the state lock: a
  // listener that calls Mediation from the worker would wait for it while the caller waits for the
  // listener.
  void Run(std::vector<Job>& jobs) {
    if constexpr (!engine::kThreadsAvailable) {
      for (auto& j : jobs) engine::World::Guard("mediation report", j);
      return;
    }
    std::unique_lock lock(_m);
    // Started with the first batch, and again with the first one after a Stop.
    if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
    _batch = &jobs;
    _busy = true;
    _cv.notify_all();
    _cv.wait(lock, [this] { return !_busy; });
  }
  void Stop() {
    {
      std::lock_guard lock(_m);
      // Nothing to join when no batch has run yet, or after an earlier Stop.
      if (!_thread.joinable()) return;
      _stop = true;
    }
    _cv.notify_all();
    // Joined without the lock, because Loop has to take it to see the stop flag and return.
    _thread.join();
    std::lock_guard lock(_m);
    // Cleared so that the thread a later Run starts does not quit at once.
    _stop = false;
    _thread = std::thread();
  }

 private:
  void Loop() {
    std::unique_lock lock(_m);
    for (;;) {
      _cv.wait(lock, [this] { return _busy || _stop; });
      // A batch is looked at before the stop flag, so one already handed over is finished before
      // the thread ends.
      if (!_busy) return;
      std::vector<Job>* jobs = _batch;
      // Unlocked while the listeners run; the pointer stays valid because Run is still waiting for
      // _busy to fall.
      lock.unlock();
      for (auto& j : *jobs) engine::World::Guard("mediation report", j);
      lock.lock();
      _busy = false;
      _batch = nullptr;
      // Run and Loop wait on the same condition variable, so all waiters are woken and each checks
      // its own condition.
      _cv.notify_all();
    }
  }
  std::mutex _m;
  std::condition_variable _cv;
  std::thread _thread;
  std::vector<Job>* _batch = nullptr;
  bool _busy = false;
  bool _stop = false;
};

// An answer queued for one coming load. No latency or an empty message leaves the drawn value in
// place.
struct LoadOutcome {
  bool filled = true;
  std::optional<float> latency;
  std::string message;
};

// A full-screen ad unit: at most one load under way, and the loaded ads in the order they came.
// Show takes the front one.
struct FullUnit {
  bool inFlight = false;
  std::deque<AdInfo> ready;
};

// One banner or medium-rectangle view. Scheduled steps do not hold pointers to it; they look it up
// again by key when they fall due.
struct View {
  ViewPosition position = ViewPosition::BottomCenter;
  // Taken from nextGeneration at creation. A step that carries another number belongs to a view
  // since destroyed or replaced and does nothing.
  uint64_t generation = 0;
  // Counts the successful loads, so an impression scheduled for one ad is not booked on the ad
  // that replaced it.
  uint64_t loadSerial = 0;
  bool visible = false;
  bool loaded = false;
  // Limits a loaded ad to one impression however often the view is hidden and shown; the next
  // successful load clears it.
  bool impressed = false;
  AdInfo info;
  std::map<std::string, std::string> extras;
};

using Key = std::pair<int, std::string>;

// Everything the public calls share. Apart from the atomics, a field is read and written under m.
struct State {
  std::recursive_mutex m;  // recursive: scheduling helpers run inside locked sections
  Profile profile;
  // These two, pending's earliest due time and viewerSerial are written under the lock and read without it
  // by the per-frame pump and the viewer, which most frames find nothing to do for.
  std::atomic<bool> overridden{false};         // SetProfile was called since the last reset
  const void* sandboxProfile = nullptr;        // the shared sandbox profile the current one was read from
  std::atomic<uint64_t> sandboxGeneration{0};  // Sandbox::ProfileGeneration() when it was last compared
  // When true, someone drives the viewer: ads displayed from then on do not close themselves and
  // no random clicks are scheduled.
  bool interactive = false;
  engine::Rng rng;
  bool rngReady = false;
  DueList<Pending> pending;
  uint64_t nextSeq = 0;
  // Left running by the reset, like nextSeq and showSerial, so an old number is not handed out
  // twice.
  uint64_t nextGeneration = 0;
  bool initialized = false;
  bool initializing = false;
  std::string userId;
  bool debuggerShown = false;
  std::map<Key, FullUnit> full;
  std::map<Key, View> views;
  // Status lines for Units(). An entry outlives its view, so a destroyed view is still listed.
  std::map<Key, UnitStatus> units;
  std::array<std::deque<LoadOutcome>, kAdKindCount> queuedOutcomes;
  std::array<bool, kAdKindCount> loadsNeverAnswer{};
  // Set from an accepted Show until the ad is hidden or fails to display; while set, other Shows
  // are refused.
  std::optional<FullscreenAd> showing;
  // False between Show and the step that displays the ad; the viewer calls ignore the ad until it
  // turns true.
  bool showingDisplayed = false;
  // The number of the last accepted Show. Hide, reward and click steps carry it and drop out when
  // another ad has taken over.
  uint64_t showSerial = 0;
  // Counts changes of what the viewer is shown (the views, the full-screen ad, the profile); never reset,
  // so a count seen before a reset cannot match one after it.
  std::atomic<uint64_t> viewerSerial{0};
  // Remembers that the application was told to pause, so that it gets one resume for it.
  bool pausedByAd = false;
  std::vector<RecordRow> record;
  std::function<void(const RecordRow&)> sink;
  // Expired when no live Pump handler is known, which is the cue for EnsureInstalled to add one.
  std::weak_ptr<int> installedToken;
};

State& S() {
  static State s;
  return s;
}
Worker& TheWorker() {
  static Worker w;
  return w;
}
// One set of events for each kind, indexed by the kind's integer value like the other per-kind
// arrays here.
std::array<Reports, kAdKindCount>& AllReports() {
  static std::array<Reports, kAdKindCount> r;
  return r;
}
engine::Event<const SdkConfiguration&>& InitEvent() {
  static engine::Event<const SdkConfiguration&> e;
  return e;
}

constexpr size_t kRecordCap = 200000;

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

// When a request made now falls due from: on the main thread the frame's start, as the other stand-ins
// time theirs, so that a call made late in a frame does not push its answer into the next frame.
double RequestTime() { return sandbox::Dispatcher::Now(); }

// The stream is fetched on first use and kept. The reset clears rngReady, so the next draw fetches
// the stream by name again.
engine::Rng& Rng(State& s) {
  if (!s.rngReady) {
    s.rng = engine::Random::Stream("sandbox.mediation");
    s.rngReady = true;
  }
  return s.rng;
}

// The profile follows the shared sandbox profile (its `mediation` section and top-level switches) unless a
// test set one of its own.
// Whether Refresh would read the shared profile again; safe without the lock.
bool RefreshDue(const State& s) {
  return !s.overridden.load() && sandbox::Sandbox::ProfileGeneration() != s.sandboxGeneration.load();
}

// Call with the lock held. Nearly every public call starts with it, so a changed shared profile
// takes effect before the call reads anything from it.
void Refresh(State& s) {
  if (s.overridden) return;
  // Read before the profile: a profile replaced in between is read again next time.
  const uint64_t generation = sandbox::Sandbox::ProfileGeneration();
  if (generation == s.sandboxGeneration) return;
  const std::shared_ptr<const sandbox::Profile> shared = sandbox::Sandbox::profile();
  s.sandboxGeneration = generation;
  // The generation moved but the object is the one already read, so there is nothing to parse and
  // the viewer need not redraw.
  if (shared.get() == s.sandboxProfile) return;
  s.sandboxProfile = shared.get();
  ++s.viewerSerial;
  if (!shared) {
    s.profile = Profile{};
    return;
  }
  const nlohmann::json doc(shared->raw);  // the same document in the reader's type, without text between
  // Without a mediation section the reader gets a null value, and still the whole document for the
  // top-level switches.
  s.profile = Profile::FromJson(doc.contains("mediation") ? doc["mediation"] : nlohmann::json(), &doc);
}

// Installs Pump at the start of the current world's frames (main thread only).
void EnsureInstalled(State& s) {
  // A call from another thread installs nothing; the next call on the main thread that passes here
  // does it.
  if (!engine::MainThread::IsMainThread()) return;
  engine::World* w = engine::World::Current();
  if (!w || !s.installedToken.expired()) return;
  auto token = std::make_shared<int>(0);
  s.installedToken = token;
  // The handler owns the token: when the world's event dies, the token goes and the next call reinstalls.
  w->onInput.Add([token] { Mediation::Pump(); });
}

// Queues a step for a later Pump. A delay of zero or less still goes through the queue, so the
// step does not run inside the call that asked for it.
void Schedule(State& s, double delay, std::function<void(Outcome&)> run) {
  const double due = RequestTime() + std::max(0.0, delay);
  s.pending.Add({due, ++s.nextSeq, std::move(run)});
}

// Writes one row to three places: the shared record, the sink if there is one, and the list behind
// Mediation::Record.
void RecordLocked(State& s, const std::string& format, const std::string& call, const std::string& adUnit,
                  nlohmann::json detail = nlohmann::json::object()) {
  RecordRow row{Now(), format, call, adUnit, std::move(detail)};
  sandbox::Record::Mediation(row.time, row.format, row.adUnit, row.call, row.detail.dump());
  // Called under the state lock, before the row joins the list. The lock is recursive, so a sink
  // may query Mediation on the same thread.
  if (s.sink) engine::World::Guard("mediation record sink", [&] { s.sink(row); });
  // At the cap the oldest tenth goes in one cut: of 200,000 rows 20,000 are dropped, so the costly
  // shift at the front comes once in 20,000 rows and not with each one.
  if (s.record.size() >= kRecordCap) s.record.erase(s.record.begin(), s.record.begin() + kRecordCap / 10);
  s.record.push_back(std::move(row));
}

void RecordKind(State& s, AdKind kind, const std::string& call, const std::string& adUnit,
                nlohmann::json detail = nlohmann::json::object()) {
  RecordLocked(s, RecordWord(kind), call, adUnit, std::move(detail));
}

// Creates the entry on first use, so a unit shows up in Units() once any step has touched it.
UnitStatus& Unit(State& s, AdKind kind, const std::string& adUnit) {
  auto& u = s.units[{static_cast<int>(kind), adUnit}];
  u.kind = kind;
  u.adUnit = adUnit;
  return u;
}

// Returns a reference to an element or to the fallback, so both must outlive its use; the callers
// pass static strings as fallbacks. An empty list uses no random number.
template <typename T>
const T& Pick(engine::Rng& rng, const std::vector<T>& v, const T& fallback) {
  if (v.empty()) return fallback;
  // A list of three needs index 0, 1 or 2, which relies on the integer Range leaving out its upper
  // bound.
  return v[static_cast<size_t>(rng.Range(0, static_cast<int>(v.size())))];
}

// Rates of 0 and 1 are certain and take no random number, so moving a rate to or from these ends
// shifts the draws that follow.
bool Chance(engine::Rng& rng, float rate) {
  if (rate <= 0.f) return false;
  if (rate >= 1.f) return true;
  return rng.Value() < rate;
}

// The detail shared by the rows about an ad. The placement is left out when empty, as it is for
// views.
nlohmann::json InfoDetail(const AdInfo& info) {
  nlohmann::json d = nlohmann::json::object();
  if (!info.placement.empty()) d["placement"] = info.placement;
  d["network"] = info.networkName;
  d["revenue"] = info.revenue;
  d["precision"] = info.revenuePrecision;
  return d;
}

// ---- loads

// Draws what a load of this format will answer: its latency, fill and the ad it brings.
struct Draw {
  float latency = 0;
  bool filled = true;
  std::string error;
  AdInfo info;
};

// Settles the answer at the time of the request; the caller holds it back for the latency. What
// may block the load is judged later, by LoadBlocker.
Draw DrawLoad(State& s, AdKind kind, const std::string& adUnit) {
  const FormatProfile& f = s.profile.format(kind);
  engine::Rng& rng = Rng(s);
  Draw d;
  // Every draw is made even when a queued outcome overrides it, so queuing never shifts later draws.
  d.latency = rng.Range(f.latencyMin, f.latencyMax);
  d.filled = Chance(rng, f.fillRate);
  static const std::string noFill = "No Fill";
  d.error = Pick(rng, f.errorMessages, noFill);
  static const std::string network = "Sandbox Exchange";
  static const std::string precision = "exact";
  d.info.adUnitIdentifier = adUnit;
  d.info.kind = kind;
  d.info.networkName = Pick(rng, f.networks, network);
  d.info.revenuePrecision = Pick(rng, f.precisions, precision);
  const float t = rng.Value();
  // Spread evenly between the bounds: with 0.01 to 0.05 and t = 0.25 the revenue is 0.01 + 0.04 *
  // 0.25 = 0.02.
  d.info.revenue = f.revenueMin + (f.revenueMax - f.revenueMin) * static_cast<double>(t);
  auto& q = s.queuedOutcomes[static_cast<int>(kind)];
  // The oldest queued outcome goes to the next load of this kind, whichever ad unit asks.
  if (!q.empty()) {
    LoadOutcome o = std::move(q.front());
    q.pop_front();
    d.filled = o.filled;
    if (o.latency) d.latency = *o.latency;
    if (!o.message.empty()) d.error = o.message;
  }
  return d;
}

// Why a load cannot succeed right now, as a live SDK would answer (code, message); nullopt: it can.
std::optional<ErrorInfo> LoadBlocker(State& s, const std::string& adUnit) {
  // Called when an answer falls due, not when it is asked for: a load requested before the SDK is
  // ready succeeds if initialisation ends within its latency. The first reason that applies is the
  // one reported.
  if (adUnit.empty()) return ErrorInfo{-5602, "Invalid ad unit identifier"};
  if (!s.initialized) return ErrorInfo{-5601, "SDK not initialized"};
  if (s.profile.offline ||
      engine::Application::internetReachability() == engine::NetworkReachability::NotReachable)
    return ErrorInfo{-1009, "No network connection"};
  return std::nullopt;
}

// Writes the row, the status text and the report, but not the unit's state: the callers set that,
// as it depends on whether an earlier ad is still held.
void ReportLoadFailed(State& s, Outcome& o, AdKind kind, const std::string& adUnit, const ErrorInfo& err) {
  RecordKind(s, kind, "load_failed", adUnit, {{"error", err.message}, {"code", err.code}});
  auto& u = Unit(s, kind, adUnit);
  u.lastResult = "load failed: " + err.message;
  o.reports.push_back(
      [kind, adUnit, err] { AllReports()[static_cast<int>(kind)].onLoadFailed(adUnit, err); });
}

// ---- views

engine::Vector2 ScreenOf(const State& s) {
  // Width and height are chosen separately; a profile value of zero or less falls back to the real
  // screen.
  const int w = s.profile.screenWidth > 0 ? s.profile.screenWidth : engine::Graphics::screenWidth();
  const int h = s.profile.screenHeight > 0 ? s.profile.screenHeight : engine::Graphics::screenHeight();
  return {static_cast<float>(w), static_cast<float>(h)};
}

// The origin is the bottom-left corner with y pointing up. On a 1080 x 1920 screen with density 3,
// a 320 x 50 banner measures 960 x 150 pixels; TopCenter puts it at x = (1080 - 960) / 2 = 60 and
// y = 1920 - 150 = 1770, BottomCenter at x = 60 and y = 0.
engine::Rect LayoutOf(const State& s, AdKind kind, const View& v) {
  const float density = s.profile.screenDensity > 0 ? s.profile.screenDensity : 1.f;
  const engine::Vector2 size = s.profile.format(kind).size * density;
  const engine::Vector2 screen = ScreenOf(s);
  const float W = screen.x, H = screen.y;
  // Starts centred on both axes, so each case below changes just the axis that differs.
  float x = (W - size.x) / 2, y = (H - size.y) / 2;
  switch (v.position) {
    case ViewPosition::TopLeft:
      x = 0;
      y = H - size.y;
      break;
    case ViewPosition::TopCenter:
      y = H - size.y;
      break;
    case ViewPosition::TopRight:
      x = W - size.x;
      y = H - size.y;
      break;
    case ViewPosition::Centered:
      break;
    case ViewPosition::CenterLeft:
      x = 0;
      break;
    case ViewPosition::CenterRight:
      x = W - size.x;
      break;
    case ViewPosition::BottomLeft:
      x = 0;
      y = 0;
      break;
    case ViewPosition::BottomCenter:
      y = 0;
      break;
    case ViewPosition::BottomRight:
      x = W - size.x;
      y = 0;
      break;
  }
  return {x, y, size.x, size.y};
}

nlohmann::json ExtrasDetail(const View& v) {
  nlohmann::json d = nlohmann::json::object();
  for (auto& [k, val] : v.extras) d[k] = val;
  return d;
}

void ViewClicks(State& s, AdKind kind, const std::string& adUnit, uint64_t generation, double delay);

// Books the one impression of the ad now in the view: the counters, the revenue row and the
// report. The callers make sure the ad is loaded, visible and not yet counted.
void Impression(State& s, Outcome& o, AdKind kind, const std::string& adUnit, View& v) {
  v.impressed = true;
  auto& u = Unit(s, kind, adUnit);
  u.impressions += 1;
  u.revenue += v.info.revenue;
  RecordKind(s, kind, "revenue", adUnit, InfoDetail(v.info));
  // Copied out, since the view may have been reloaded or destroyed by the time the report runs.
  const AdInfo info = v.info;
  o.reports.push_back(
      [kind, adUnit, info] { AllReports()[static_cast<int>(kind)].onRevenuePaid(adUnit, info); });
  // With an interactive viewer the chance is not even drawn; clicks then come from ClickView.
  if (!s.interactive && Chance(Rng(s), s.profile.format(kind).clickRate))
    ViewClicks(s, kind, adUnit, v.generation, 1.0);
}

// Schedules a click with the expansion that follows it, and the collapse two seconds later.
void ViewClicks(State& s, AdKind kind, const std::string& adUnit, uint64_t generation, double delay) {
  const Key key{static_cast<int>(kind), adUnit};
  Schedule(s, delay, [key, kind, adUnit, generation](Outcome& o) {
    State& st = S();
    auto it = st.views.find(key);
    // Checks the view but not loadSerial, so after a refresh in between the click counts for the
    // ad now shown.
    if (it == st.views.end() || it->second.generation != generation || !it->second.loaded) return;
    const AdInfo info = it->second.info;
    RecordKind(st, kind, "clicked", adUnit, InfoDetail(info));
    Unit(st, kind, adUnit).lastResult = "clicked";
    o.reports.push_back([kind, adUnit, info] {
      auto& r = AllReports()[static_cast<int>(kind)];
      r.onClicked(adUnit, info);
      r.onExpanded(adUnit, info);
    });
    // Sent without looking at the view again, so a client that saw the expansion gets its collapse
    // even if the view was destroyed meanwhile.
    Schedule(st, 2.0, [kind, adUnit, info](Outcome& o2) {
      o2.reports.push_back(
          [kind, adUnit, info] { AllReports()[static_cast<int>(kind)].onCollapsed(adUnit, info); });
    });
  });
}

// One load of a view, which schedules the next one itself and so forms the refresh chain. The
// chain ends when the generation no longer matches or the profile has no refresh interval.
void StartViewLoad(State& s, AdKind kind, const std::string& adUnit, uint64_t generation) {
  const Key key{static_cast<int>(kind), adUnit};
  Draw d = DrawLoad(s, kind, adUnit);
  Unit(s, kind, adUnit).state = "loading";
  Schedule(s, d.latency, [key, kind, adUnit, generation, d](Outcome& o) {
    State& st = S();
    auto it = st.views.find(key);
    if (it == st.views.end() || it->second.generation != generation) return;  // destroyed or re-created
    View& v = it->second;
    std::optional<ErrorInfo> err = LoadBlocker(st, adUnit);
    // A blocker goes before the drawn answer: an offline device reports the missing network, not a
    // lack of fill.
    if (!err && !d.filled) err = ErrorInfo{204, d.error};
    if (err) {
      ReportLoadFailed(st, o, kind, adUnit, *err);
      // A failed refresh leaves the earlier ad in place, so the state returns to what that ad had.
      Unit(st, kind, adUnit).state = v.loaded ? (v.visible ? "visible" : "hidden") : "idle";
    } else {
      v.loaded = true;
      // The new ad has not been seen yet and may earn an impression of its own.
      v.impressed = false;
      ++st.viewerSerial;
      v.loadSerial += 1;
      v.info = d.info;
      auto detail = InfoDetail(v.info);
      // Extras are merged last, so one named like a field of the ad, such as network, replaces
      // that field in the row.
      detail.update(ExtrasDetail(v));
      RecordKind(st, kind, "loaded", adUnit, detail);
      auto& u = Unit(st, kind, adUnit);
      u.lastResult = "loaded";
      u.network = v.info.networkName;
      u.state = v.visible ? "visible" : "hidden";
      const AdInfo info = v.info;
      o.reports.push_back(
          [kind, adUnit, info] { AllReports()[static_cast<int>(kind)].onLoaded(adUnit, info); });
      // The ad of a hidden view is counted later, by ShowView.
      if (v.visible) Impression(st, o, kind, adUnit, v);
    }
    // Views refresh on their own, as live ones do, whatever the last load answered.
    const float refresh = st.profile.format(kind).refreshInterval;
    // The wait starts at the answer, not at the request: with a latency of 1 s and an interval of
    // 10 s the requests go out at about 0, 11 and 22 s.
    if (refresh > 0)
      Schedule(st, refresh, [key, kind, adUnit, generation](Outcome&) {
        State& s2 = S();
        auto vit = s2.views.find(key);
        // Without this check a destroyed view would go on loading, and a re-created one would run
        // two refresh chains.
        if (vit != s2.views.end() && vit->second.generation == generation)
          StartViewLoad(s2, kind, adUnit, generation);
      });
  });
}

// ---- full-screen

void ScheduleHide(State& s, double delay, uint64_t serial);
void ScheduleReward(State& s, double delay, uint64_t serial);

// Takes the ad as an argument because the reward may come after the ad is hidden, when showing is
// already empty.
void GrantReward(State& s, Outcome& o, const FullscreenAd& ad) {
  const std::string adUnit = ad.adUnit;
  const AdInfo info = ad.info;
  RecordKind(s, AdKind::Rewarded, "reward", adUnit, InfoDetail(info));
  Unit(s, AdKind::Rewarded, adUnit).lastResult = "reward";
  o.reports.push_back([adUnit, info] {
    AllReports()[static_cast<int>(AdKind::Rewarded)].onRewardReceived(adUnit, Reward{}, info);
  });
}

void HideNow(State& s, Outcome& o, uint64_t serial) {
  // A hide that comes twice, belongs to an earlier ad or precedes the display is dropped here.
  if (!s.showing || s.showSerial != serial || !s.showingDisplayed) return;
  FullscreenAd ad = *s.showing;
  // Cleared before the report is sent, so a listener of onHidden can show the next ad straight
  // away.
  s.showing.reset();
  s.showingDisplayed = false;
  ++s.viewerSerial;
  if (s.pausedByAd) {
    s.pausedByAd = false;
    o.mainEffects.push_back([] { engine::Application::NotifyPause(false); });
  }
  const AdKind kind = ad.kind;
  const std::string adUnit = ad.adUnit;
  const AdInfo info = ad.info;
  RecordKind(s, kind, "hidden", adUnit, InfoDetail(info));
  auto& u = Unit(s, kind, adUnit);
  u.lastResult = "hidden";
  u.state = "idle";
  o.reports.push_back([kind, adUnit, info] { AllReports()[static_cast<int>(kind)].onHidden(adUnit, info); });
  // An offset of zero or more counts from the hide: 0.5 brings the reward half a second after it.
  // A negative offset was scheduled at display time, so an ad forced shut before that moment gives
  // no reward.
  if (kind == AdKind::Rewarded && !ad.rewardGranted) {
    const float offset = s.profile.format(kind).rewardOffset;
    if (offset >= 0) Schedule(s, offset, [ad](Outcome& o2) { GrantReward(S(), o2, ad); });
  }
}

void ScheduleHide(State& s, double delay, uint64_t serial) {
  Schedule(s, delay, [serial](Outcome& o) { HideNow(S(), o, serial); });
}

void ScheduleReward(State& s, double delay, uint64_t serial) {
  Schedule(s, delay, [serial](Outcome& o) {
    State& st = S();
    // Nothing is granted once the ad has closed, another has taken its place or the reward was
    // already given.
    if (!st.showing || st.showSerial != serial || st.showing->rewardGranted) return;
    // Marked before the grant, so that HideNow does not schedule a second reward.
    st.showing->rewardGranted = true;
    ++st.viewerSerial;
    GrantReward(st, o, *st.showing);
  });
}

// Leaves s.showing alone: a refused Show did not set it, and a Show that fails later clears it
// before calling here.
void DisplayFailed(State& s, Outcome& o, AdKind kind, const std::string& adUnit, const AdInfo& info,
                   const ErrorInfo& err) {
  auto detail = InfoDetail(info);
  detail["error"] = err.message;
  detail["code"] = err.code;
  RecordKind(s, kind, "display_failed", adUnit, detail);
  auto& u = Unit(s, kind, adUnit);
  u.lastResult = "display failed: " + err.message;
  u.state = "idle";
  o.reports.push_back(
      [kind, adUnit, err, info] { AllReports()[static_cast<int>(kind)].onDisplayFailed(adUnit, err, info); });
}

}  // namespace

FACEDROP_ON_RESET(SandboxMediation) {
  // Stopped before the state lock is taken: a listener still on the worker may be waiting for that
  // lock, and joining while holding it would not end.
  TheWorker().Stop();
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  s.profile = Profile{};
  s.overridden = false;
  // Forgets which shared profile was read, so that the next Refresh reads any generation but 0
  // afresh.
  s.sandboxProfile = nullptr;
  s.sandboxGeneration = 0;
  s.interactive = false;
  s.rngReady = false;
  // Drops the steps of the old run, which would otherwise act on the new state.
  s.pending.Clear();
  s.initialized = s.initializing = false;
  s.userId.clear();
  s.debuggerShown = false;
  s.full.clear();
  s.views.clear();
  s.units.clear();
  for (auto& q : s.queuedOutcomes) q.clear();
  s.loadsNeverAnswer = {};
  s.showing.reset();
  s.showingDisplayed = false;
  s.pausedByAd = false;
  ++s.viewerSerial;
  s.record.clear();
  s.installedToken.reset();
  // Listeners go as well, so clients have to subscribe again after a reset.
  for (auto& r : AllReports()) {
    r.onLoaded.Clear();
    r.onLoadFailed.Clear();
    r.onDisplayed.Clear();
    r.onDisplayFailed.Clear();
    r.onClicked.Clear();
    r.onHidden.Clear();
    r.onRevenuePaid.Clear();
    r.onRewardReceived.Clear();
    r.onExpanded.Clear();
    r.onCollapsed.Clear();
  }
  InitEvent().Clear();
}

// ---- profile

void Mediation::SetProfile(Profile profile) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  s.profile = std::move(profile);
  // From here until the reset Refresh returns at once. Steps already queued keep their due times,
  // but those that read the profile when they run see the new one.
  s.overridden = true;
  ++s.viewerSerial;
}

Profile Mediation::GetProfile() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.profile;
}

// ---- SDK-wide

engine::Event<const SdkConfiguration&>& Mediation::onInitialized() { return InitEvent(); }

void Mediation::Initialize() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  // Written for a repeated call too, so the record shows how often the client asked.
  RecordLocked(s, "", "init", "");
  if (s.initialized || s.initializing) return;
  s.initializing = true;
  // Leaves initializing set, so later calls stop at the check above and loads go on answering that
  // the SDK is not initialised.
  if (!s.profile.initLatency) return;  // a profile may have the SDK never report
  Schedule(s, *s.profile.initLatency, [](Outcome& o) {
    State& st = S();
    st.initialized = true;
    st.initializing = false;
    // The geography is read when the SDK answers, so a profile change during the latency counts.
    SdkConfiguration config{st.profile.geography};
    RecordLocked(st, "", "initialized", "", {{"geography", ToString(config.consentFlowUserGeography)}});
    o.reports.push_back([config] { InitEvent().Invoke(config); });
  });
}

bool Mediation::IsInitialized() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.initialized;
}

void Mediation::SetUserId(const std::string& userId) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  s.userId = userId;
  RecordLocked(s, "", "user_id", "", {{"user_id", userId}});
}

std::string Mediation::UserId() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.userId;
}

SdkConfiguration Mediation::Configuration() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // The consent geography stays unknown until initialisation has finished, even though the profile
  // already holds it.
  return {s.initialized ? s.profile.geography : ConsentGeography::Unknown};
}

void Mediation::ShowConsentForm(std::function<void(const std::optional<ErrorInfo>&)> onCompleted) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  RecordLocked(s, "", "consent_form", "", {{"phase", "show"}});
  // Does not depend on initialisation. Without a callback the completed row is still written and
  // just the report is left out.
  Schedule(s, s.profile.consentFormLatency, [onCompleted = std::move(onCompleted)](Outcome& o) {
    State& st = S();
    std::optional<ErrorInfo> err;
    // The error text is taken from the profile when the form completes; an empty text means
    // success.
    if (!st.profile.consentFormError.empty()) err = ErrorInfo{-1, st.profile.consentFormError};
    nlohmann::json detail{{"phase", "completed"}};
    if (err) detail["error"] = err->message;
    RecordLocked(st, "", "consent_form", "", detail);
    if (onCompleted) o.reports.push_back([onCompleted, err] { onCompleted(err); });
  });
}

void Mediation::ShowDebugger() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  RecordLocked(s, "", "debugger", "", {{"shown", true}});
  // The serial moves on a real change alone, while the row above is written for every call.
  if (!s.debuggerShown) ++s.viewerSerial;
  s.debuggerShown = true;
}

void Mediation::HideDebugger() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  if (s.debuggerShown) {
    RecordLocked(s, "", "debugger", "", {{"shown", false}});
    ++s.viewerSerial;
  }
  s.debuggerShown = false;
}

bool Mediation::IsDebuggerShown() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.debuggerShown;
}

float Mediation::ScreenDensity() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.profile.screenDensity;
}

engine::Vector2 Mediation::ScreenSize() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return ScreenOf(s);
}

// ---- views

void Mediation::CreateView(AdKind kind, const std::string& adUnit, ViewPosition position) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  RecordKind(s, kind, "create", adUnit, {{"position", static_cast<int>(position)}});
  // A full-screen kind gets its row and nothing more.
  if (IsFullscreen(kind)) return;
  View v;
  v.position = position;
  v.generation = ++s.nextGeneration;
  // Replaces a view under the same key. The new generation silences the old view's load, refresh
  // and click steps; extras and visibility start afresh, so the new view is hidden until ShowView.
  s.views[{static_cast<int>(kind), adUnit}] = v;
  ++s.viewerSerial;
  Unit(s, kind, adUnit).lastResult = "created";
  StartViewLoad(s, kind, adUnit, v.generation);
}

void Mediation::DestroyView(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  RecordKind(s, kind, "destroy", adUnit);
  // Erasing is enough to stop the view: its queued steps look it up, find nothing and return.
  if (s.views.erase({static_cast<int>(kind), adUnit}) > 0) {
    ++s.viewerSerial;
    auto& u = Unit(s, kind, adUnit);
    u.state = "idle";
    u.lastResult = "destroyed";
  }
}

void Mediation::ShowView(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  const Key key{static_cast<int>(kind), adUnit};
  auto it = s.views.find(key);
  // A show without a view is recorded as an error rather than passed over in silence.
  nlohmann::json detail =
      it == s.views.end() ? nlohmann::json{{"error", "no view"}} : ExtrasDetail(it->second);
  RecordKind(s, kind, "show", adUnit, detail);
  if (it == s.views.end()) return;
  View& v = it->second;
  v.visible = true;
  ++s.viewerSerial;
  // A view still loading keeps its loading state; the load's answer sets visible or hidden.
  if (v.loaded) Unit(s, kind, adUnit).state = "visible";
  // If nothing has loaded yet, the impression is booked by the load's answer instead.
  if (v.loaded && !v.impressed) {
    const uint64_t gen = v.generation, serial = v.loadSerial;
    // Queued with no delay, so the revenue report comes from Pump and not from within this call.
    Schedule(s, 0, [key, kind, adUnit, gen, serial](Outcome& o) {
      State& st = S();
      auto vit = st.views.find(key);
      if (vit == st.views.end()) return;
      View& view = vit->second;
      // A view hidden again before the next Pump earns nothing, and of two shows in one frame the
      // second finds the ad already counted.
      if (view.generation == gen && view.loadSerial == serial && view.visible && !view.impressed)
        Impression(st, o, kind, adUnit, view);
    });
  }
}

void Mediation::HideView(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  RecordKind(s, kind, "hide", adUnit);
  auto it = s.views.find({static_cast<int>(kind), adUnit});
  if (it == s.views.end()) return;
  // Hiding does not stop the refresh chain; the view goes on loading out of sight.
  it->second.visible = false;
  ++s.viewerSerial;
  if (it->second.loaded) Unit(s, kind, adUnit).state = "hidden";
}

void Mediation::SetViewExtraParameter(AdKind kind, const std::string& adUnit, const std::string& key,
                                      const std::string& value) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // Not a record word of its own: the parameters travel in the detail of the view's show and loaded rows.
  auto it = s.views.find({static_cast<int>(kind), adUnit});
  // Dropped when there is no such view, so the call has to follow CreateView.
  if (it != s.views.end()) it->second.extras[key] = value;
}

engine::Rect Mediation::ViewLayout(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  auto it = s.views.find({static_cast<int>(kind), adUnit});
  if (it == s.views.end()) return {};
  // Computed for hidden and unloaded views too; an unknown view gives an empty rectangle.
  return LayoutOf(s, kind, it->second);
}

// ---- full-screen

void Mediation::Load(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  const Key key{static_cast<int>(kind), adUnit};
  if (!IsFullscreen(kind)) {
    RecordKind(s, kind, "load", adUnit, {{"ignored", "views load when created"}});
    return;
  }
  // Creates the entry on the unit's first load; map entries stay put, so the reference holds while
  // others are added.
  FullUnit& u = s.full[key];
  if (u.inFlight) {
    // A live SDK answers one load per ad unit at a time.
    RecordKind(s, kind, "load", adUnit, {{"ignored", "a load is in flight"}});
    return;
  }
  u.inFlight = true;
  Unit(s, kind, adUnit).state = "loading";
  Draw d = DrawLoad(s, kind, adUnit);
  // Checked after the draw, so such a load uses up random numbers and a queued outcome like any
  // other. It stays in flight, and further loads of the unit are ignored.
  if (s.loadsNeverAnswer[static_cast<int>(kind)]) {
    RecordKind(s, kind, "load", adUnit, {{"never_answers", true}});
    return;
  }
  RecordKind(s, kind, "load", adUnit);
  Schedule(s, d.latency, [key, kind, adUnit, d](Outcome& o) {
    State& st = S();
    FullUnit& unit = st.full[key];
    // Cleared before the report goes out, so a listener may start the next load at once.
    unit.inFlight = false;
    std::optional<ErrorInfo> err = LoadBlocker(st, adUnit);
    if (!err && !d.filled) err = ErrorInfo{204, d.error};
    auto& status = Unit(st, kind, adUnit);
    if (err) {
      // A failed load does not cost the ads that loaded earlier.
      status.state = unit.ready.empty() ? "idle" : "ready";
      ReportLoadFailed(st, o, kind, adUnit, *err);
      return;
    }
    // Loads add up: two successful ones without a Show leave two ads waiting.
    unit.ready.push_back(d.info);
    status.state = "ready";
    status.lastResult = "loaded";
    status.network = d.info.networkName;
    RecordKind(st, kind, "loaded", adUnit, InfoDetail(d.info));
    const AdInfo info = d.info;
    o.reports.push_back(
        [kind, adUnit, info] { AllReports()[static_cast<int>(kind)].onLoaded(adUnit, info); });
  });
}

bool Mediation::IsReady(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  auto it = s.full.find({static_cast<int>(kind), adUnit});
  // An ad leaves the queue when it is shown, so the unit is not ready again until another has
  // loaded. View kinds have no entry here and answer false.
  return it != s.full.end() && !it->second.ready.empty();
}

void Mediation::Show(AdKind kind, const std::string& adUnit, const std::string& placement,
                     const std::string& customData) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  nlohmann::json detail = nlohmann::json::object();
  if (!placement.empty()) detail["placement"] = placement;
  if (!customData.empty()) detail["custom_data"] = customData;
  // Written before any check, so a refused show is in the record as well.
  RecordKind(s, kind, "show", adUnit, detail);
  AdInfo blank;
  blank.adUnitIdentifier = adUnit;
  blank.kind = kind;
  blank.placement = placement;
  auto it = s.full.find({static_cast<int>(kind), adUnit});
  if (!IsFullscreen(kind) || s.showing || it == s.full.end() || it->second.ready.empty()) {
    // The format is judged first, then an ad already on screen, then the missing ad; one show
    // reports one reason.
    const ErrorInfo err = !IsFullscreen(kind) ? ErrorInfo{-5602, "Not a full-screen format"}
                          : s.showing         ? ErrorInfo{-23, "Another ad is already showing"}
                                              : ErrorInfo{-24, "Ad not ready"};
    // A refusal also arrives as a display failure from Pump, so the caller hears of it the same
    // way as of a real one.
    Schedule(s, 0,
             [kind, adUnit, blank, err](Outcome& o) { DisplayFailed(S(), o, kind, adUnit, blank, err); });
    return;
  }
  AdInfo info = it->second.ready.front();
  // The ad is spent here, even if its display then fails.
  it->second.ready.pop_front();
  info.placement = placement;
  const FormatProfile& f = s.profile.format(kind);
  engine::Rng& rng = Rng(s);
  // Failure, message and click are all drawn at the request whatever the first one says, so a
  // failing ad takes its message and click draws like any other.
  const bool fails = Chance(rng, f.displayFailureRate);
  static const std::string failed = "Display failed";
  const std::string failMessage = Pick(rng, f.displayErrorMessages, failed);
  const bool clicks = Chance(rng, f.clickRate);
  const uint64_t serial = ++s.showSerial;
  FullscreenAd ad;
  ad.kind = kind;
  ad.adUnit = adUnit;
  ad.info = info;
  // Set before the ad is displayed, so a second Show in the same frame is refused.
  s.showing = ad;
  s.showingDisplayed = false;
  ++s.viewerSerial;
  Unit(s, kind, adUnit).state = "showing";
  Schedule(s, 0, [kind, adUnit, info, fails, failMessage, clicks, serial](Outcome& o) {
    State& st = S();
    if (!st.showing || st.showSerial != serial) return;
    if (fails) {
      // Cleared before the report, which lets a listener show another ad in response.
      st.showing.reset();
      ++st.viewerSerial;
      DisplayFailed(st, o, kind, adUnit, info, ErrorInfo{-4205, failMessage});
      return;
    }
    const FormatProfile& fp = st.profile.format(kind);
    const double now = Now();
    FullscreenAd& showing = *st.showing;
    st.showingDisplayed = true;
    showing.displayedAt = now;
    ++st.viewerSerial;
    double closeAfter = fp.viewTime;
    // A negative offset counts back from the end of the ad: with viewTime 30 and rewardOffset -5
    // the reward comes after 25 s. With -40 the sum is below zero and the reward is due at once.
    if (kind == AdKind::Rewarded && fp.rewardOffset < 0) {
      const double rewardAfter = std::max(0.0, static_cast<double>(fp.viewTime + fp.rewardOffset));
      showing.rewardAt = now + rewardAfter;
      closeAfter = rewardAfter;  // the close button comes with the reward
      ScheduleReward(st, rewardAfter, serial);
    }
    showing.closableAt = now + closeAfter;
    // The pause is a main effect, so the application is paused before the displayed report reaches
    // a listener.
    if (st.profile.pauseAppOnFullscreen && !st.pausedByAd) {
      st.pausedByAd = true;
      o.mainEffects.push_back([] { engine::Application::NotifyPause(true); });
    }
    RecordKind(st, kind, "displayed", adUnit, InfoDetail(info));
    // The impression pays as soon as the ad is displayed, whatever happens to it afterwards.
    RecordKind(st, kind, "revenue", adUnit, InfoDetail(info));
    auto& u = Unit(st, kind, adUnit);
    u.lastResult = "displayed";
    u.impressions += 1;
    u.revenue += info.revenue;
    o.reports.push_back([kind, adUnit, info] {
      auto& r = AllReports()[static_cast<int>(kind)];
      r.onDisplayed(adUnit, info);
      r.onRevenuePaid(adUnit, info);
    });
    // An interactive viewer closes the ad through CloseFullscreen; otherwise it hides itself after
    // viewTime.
    if (!st.interactive) {
      ScheduleHide(st, fp.viewTime, serial);
      if (clicks) {
        // Half the viewing time, one second at most, so the click falls before the ad hides: 0.8 s
        // of viewing gives 0.4, 5 s gives 1.
        Schedule(st, std::min(1.0, fp.viewTime / 2.0), [serial](Outcome& o2) {
          State& s2 = S();
          if (!s2.showing || s2.showSerial != serial) return;
          const AdInfo inf = s2.showing->info;
          const AdKind k = s2.showing->kind;
          RecordKind(s2, k, "clicked", inf.adUnitIdentifier, InfoDetail(inf));
          o2.reports.push_back(
              [k, inf] { AllReports()[static_cast<int>(k)].onClicked(inf.adUnitIdentifier, inf); });
        });
      }
    }
  });
}

Reports& Mediation::ReportsOf(AdKind kind) { return AllReports()[static_cast<int>(kind)]; }

// ---- viewer

std::optional<FullscreenAd> Mediation::Fullscreen() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // An ad accepted by Show but not yet displayed is not visible to the viewer.
  if (!s.showing || !s.showingDisplayed) return std::nullopt;
  return s.showing;
}

bool Mediation::CloseFullscreen(bool force) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  if (!s.showing || !s.showingDisplayed) return false;
  // The tiny margin absorbs rounding in closableAt, which is itself a sum of doubles. With force
  // the wait is skipped, and a reward not yet given is lost.
  if (!force && Now() + 1e-9 < s.showing->closableAt) return false;
  // True means the hide is queued; the ad is gone after the next Pump. A second close before that
  // does no harm, as its step finds nothing showing.
  ScheduleHide(s, 0, s.showSerial);
  return true;
}

void Mediation::ClickFullscreen() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  if (!s.showing || !s.showingDisplayed) return;
  const uint64_t serial = s.showSerial;
  // The serial check drops a click whose ad closed before the step ran.
  Schedule(s, 0, [serial](Outcome& o) {
    State& st = S();
    if (!st.showing || st.showSerial != serial) return;
    const AdInfo inf = st.showing->info;
    const AdKind k = st.showing->kind;
    RecordKind(st, k, "clicked", inf.adUnitIdentifier, InfoDetail(inf));
    Unit(st, k, inf.adUnitIdentifier).lastResult = "clicked";
    o.reports.push_back([k, inf] { AllReports()[static_cast<int>(k)].onClicked(inf.adUnitIdentifier, inf); });
  });
}

void Mediation::ClickView(AdKind kind, const std::string& adUnit) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  auto it = s.views.find({static_cast<int>(kind), adUnit});
  // A click by hand needs a view that is on screen now; the delayed step checks again that it
  // still exists and is loaded.
  if (it == s.views.end() || !it->second.visible || !it->second.loaded) return;
  ViewClicks(s, kind, adUnit, it->second.generation, 0);
}

void Mediation::SetInteractiveViewer(bool interactive) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // An ad already displayed keeps the hide it was given.
  s.interactive = interactive;
}

uint64_t Mediation::ViewerSerial() {
  State& s = S();
  // The cheap path for the viewer's frequent polling. When the shared profile has changed, Refresh
  // must run first, because it may move the serial.
  if (!RefreshDue(s)) return s.viewerSerial.load();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.viewerSerial;
}

std::vector<ViewAd> Mediation::Views() {
  std::vector<ViewAd> out;
  Views(out);
  return out;
}

void Mediation::Views(std::vector<ViewAd>& out) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // The caller's vector is reused between frames; views come sorted by kind, then by ad unit.
  out.resize(s.views.size());
  size_t i = 0;
  for (auto& [key, v] : s.views) {
    ViewAd& o = out[i++];
    o.kind = static_cast<AdKind>(key.first);
    o.adUnit = key.second;  // assignments keep the strings' storage
    o.position = v.position;
    o.rect = LayoutOf(s, o.kind, v);
    o.visible = v.visible;
    o.loaded = v.loaded;
    o.network = v.info.networkName;
  }
}

void Mediation::QueueLoadOutcome(AdKind kind, bool filled, std::optional<float> latency,
                                 std::string errorMessage) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  s.queuedOutcomes[static_cast<int>(kind)].push_back({filled, latency, std::move(errorMessage)});
}

// ---- fault injection

namespace {
// The same words the genuine rows use as their call, but placed in the detail of an injected row,
// so a search for displayed does not find injected ones.
const char* InjectedWord(Mediation::Injected r) {
  using I = Mediation::Injected;
  switch (r) {
    case I::Loaded:
      return "loaded";
    case I::LoadFailed:
      return "load_failed";
    case I::Displayed:
      return "displayed";
    case I::DisplayFailed:
      return "display_failed";
    case I::Clicked:
      return "clicked";
    case I::Hidden:
      return "hidden";
    case I::RevenuePaid:
      return "revenue";
    case I::Reward:
      return "reward";
  }
  return "?";
}

// Calls the listeners with a made-up ad and error. Unit status, counters and the ad being shown
// are left untouched, so a client can receive reports that contradict the state.
Job InjectedJob(AdKind kind, Mediation::Injected report, const std::string& adUnit) {
  using I = Mediation::Injected;
  AdInfo info;
  info.adUnitIdentifier = adUnit;
  info.kind = kind;
  info.networkName = "Injected";
  info.revenue = 0.001;
  info.revenuePrecision = "exact";
  const ErrorInfo err{-1, "Injected fault"};
  return [kind, report, adUnit, info, err] {
    Reports& r = AllReports()[static_cast<int>(kind)];
    switch (report) {
      case I::Loaded:
        r.onLoaded(adUnit, info);
        break;
      case I::LoadFailed:
        r.onLoadFailed(adUnit, err);
        break;
      case I::Displayed:
        r.onDisplayed(adUnit, info);
        break;
      case I::DisplayFailed:
        r.onDisplayFailed(adUnit, err, info);
        break;
      case I::Clicked:
        r.onClicked(adUnit, info);
        break;
      case I::Hidden:
        r.onHidden(adUnit, info);
        break;
      case I::RevenuePaid:
        r.onRevenuePaid(adUnit, info);
        break;
      case I::Reward:
        r.onRewardReceived(adUnit, Reward{}, info);
        break;
    }
  };
}
}  // namespace

void Mediation::InjectReports(AdKind kind, Injected report, const std::string& adUnit, int count) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  EnsureInstalled(s);
  RecordKind(s, kind, "injected", adUnit, {{"report", InjectedWord(report)}, {"count", count}});
  // All the reports land in one batch, one after another; a count of zero or less sends none.
  Schedule(s, 0, [kind, report, adUnit, count](Outcome& o) {
    for (int i = 0; i < count; ++i) o.reports.push_back(InjectedJob(kind, report, adUnit));
  });
}

void Mediation::SetLoadsNeverAnswer(AdKind kind, bool never) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // Applies to full-screen loads asked for from now on. Switching it off does not release a load
  // already left in flight.
  s.loadsNeverAnswer[static_cast<int>(kind)] = never;
}

// ---- debugger and record

std::vector<UnitStatus> Mediation::Units() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  std::vector<UnitStatus> out;
  for (auto& [key, u] : s.units) {
    UnitStatus copy = u;
    // The state stays empty until a step sets it, and is listed as idle until then.
    if (copy.state.empty()) copy.state = "idle";
    out.push_back(std::move(copy));
  }
  return out;
}

std::vector<RecordRow> Mediation::Record() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.record;
}

std::vector<RecordRow> Mediation::Record(const std::string& format, const std::string& call) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  std::vector<RecordRow> out;
  // An empty filter matches everything. SDK-wide rows have an empty format, so they are picked out
  // by their call, not by format.
  for (auto& r : s.record)
    if ((format.empty() || r.format == format) && (call.empty() || r.call == call)) out.push_back(r);
  return out;
}

void Mediation::SetRecordSink(std::function<void(const RecordRow&)> sink) {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  // An empty function switches the sink off.
  s.sink = std::move(sink);
}

// ---- the frame

namespace {
// When on, it overrides the profile's choice of callback thread.
std::atomic<bool> reportsOnCallingThread{false};
}  // namespace

void Mediation::SetReportsOnCallingThread(bool on) { reportsOnCallingThread.store(on); }

void Mediation::Pump() {
  State& s = S();
  std::vector<Pending> due;
  {
    // The tolerance lets through a step that falls due a hair after this frame instead of holding
    // it for the next one.
    const double now = Now() + sandbox::Dispatcher::DueTolerance();
    // Most frames have nothing due and the same profile: no lock, no partition, no buffers.
    if (!RefreshDue(s) && s.pending.NothingDueBy(now)) return;
    std::lock_guard lock(s.m);
    Refresh(s);
    // Taken out in one go: a step queued by the ones below, even with no delay, waits for the next
    // Pump, so a chain of them cannot hold up the frame.
    due = s.pending.TakeDueBy(now);
  }
  if (due.empty()) return;
  bool onMain = reportsOnCallingThread.load(std::memory_order_relaxed);
  if (!onMain) {
    std::lock_guard lock(s.m);
    // Decided once for all the items of this pump.
    onMain = s.profile.callbackThread == CallbackThread::Main;
  }
  // Each item is finished, reports included, before the next one changes the state, so listeners
  // see the state that belongs to their report.
  for (auto& item : due) {
    Outcome o;
    {
      // Released before the effects and reports: listeners may call Mediation from the worker
      // thread, while this thread waits for them.
      std::lock_guard lock(s.m);
      item.run(o);
    }
    for (auto& fx : o.mainEffects) engine::World::Guard("mediation app state", fx);
    if (o.reports.empty()) continue;
    if (onMain)
      for (auto& r : o.reports) engine::World::Guard("mediation report", r);
    else
      TheWorker().Run(o.reports);
  }
}

size_t Mediation::PendingCount() {
  State& s = S();
  std::lock_guard lock(s.m);
  Refresh(s);
  return s.pending.size();
}

}  // namespace sandbox::mediation
