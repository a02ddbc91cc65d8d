// One simulated session: a fresh process state, the real start-up scene on a
// null renderer, and a bot that plays only through injected input — the script
// player's commands (press, waits, play) and the device's taps — while probes
// count what the ads manager, the facade's continuations and the log report.
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "ads/AdsFacade.h"
#include "ads/AdsRemoteConfigManager.h"
#include "ads/TavroAdsManager.h"
#include "ads/api/TavroAdsManagerCallbacks.h"
#include "app/AnalyticsStartup.h"
#include "app/GameDevice.h"
#include "app/GameplayScript.h"
#include "app/ScriptPlayer.h"
#include "app/StartupScene.h"
#include "app/sim/Simulator.h"
#include "engine/app/Application.h"
#include "engine/app/Runtime.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/GameplayController.h"
#include "sandbox/Dispatcher.h"
#include "sandbox/Sandbox.h"
#include "sandbox/mediation/Mediation.h"
#include "sandbox/record/Record.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

namespace facedrop_app::sim {
namespace ads_facade = TavroGames::TavroAdsManager::ads_facade;
using game::GameplayController;

namespace {

using TavroGames::TavroAdsManager::TavroAdsManager;
namespace cb = TavroGames::TavroAdsManager::API;

// What a profile's "simulator" section asks of the bot and the checks.
struct BotProfile {
  double backgroundChance = 0.1;  // per stage: the app goes to the background and back
  double backgroundMin = 2, backgroundMax = 20;
  double offlineChance = 0;  // per stage: the network drops for a while
  double offlineMin = 3, offlineMax = 20;
  std::vector<std::string> expectedErrors;  // error lines containing one of these are not violations
  std::optional<bool> callbacksOnWorker;    // where the stand-ins answer during simulated sessions
};

BotProfile ReadBotProfile() {
  BotProfile b;
  const auto &raw = sandbox::Sandbox::profile()->raw;
  auto it = raw.find("simulator");
  if (it == raw.end() || !it->is_object()) return b;
  const auto &s = *it;
  auto num = [&](const char *key, double &out) {
    if (auto m = s.find(key); m != s.end() && m->is_number()) out = m->get<double>();
  };
  auto range = [&](const char *key, double &lo, double &hi) {
    if (auto m = s.find(key);
        m != s.end() && m->is_array() && m->size() == 2 && (*m)[0].is_number() && (*m)[1].is_number()) {
      lo = (*m)[0].get<double>();
      hi = (*m)[1].get<double>();
    }
  };
  num("backgroundChance", b.backgroundChance);
  range("backgroundSeconds", b.backgroundMin, b.backgroundMax);
  num("offlineChance", b.offlineChance);
  if (auto m = s.find("callbacksOnWorker"); m != s.end() && m->is_boolean())
    b.callbacksOnWorker = m->get<bool>();
  range("offlineSeconds", b.offlineMin, b.offlineMax);
  if (auto m = s.find("expectedErrors"); m != s.end() && m->is_array())
    for (const auto &e : *m)
      if (e.is_string()) b.expectedErrors.push_back(e.get<std::string>());
  return b;
}

const char *FormatWord(cb::AdFormat f) {
  switch (f) {
    case cb::AdFormat::Banner:
    case cb::AdFormat::CollasibleBanner:
      return "banner";
    case cb::AdFormat::OpenAd:
      return "app_open";
    case cb::AdFormat::Interstitial:
    case cb::AdFormat::InterstitialSplash:
      return "interstitial";
    case cb::AdFormat::Rewarded:
      return "rewarded";
    default:
      return "other";
  }
}

// Everything a session observes; filled from the ads callbacks, the facade
// hooks, the log and the frame.
class Probes {
 public:
  Probes(SessionResult &r, const Settings &s, const BotProfile &bot) : _r(r), _settings(s), _bot(bot) {}

  void Install() {
    using C = cb::TavroAdsManagerCallbacks;
    auto on = [this](cb::AdEvent &e, void (Probes::*f)(cb::AdData &)) {
      _subs.push_back(e.Add([this, f](cb::AdData &d) { (this->*f)(d); }));
    };
    // A banner is on screen as soon as it loads (and on every refresh); the mediation sends no display
    // report.
    on(C::Banner::OnBannerLoadedEvent, &Probes::Shown);
    on(C::Banner::OnBannerFailedToDisplayEvent, &Probes::Failed);
    on(C::Banner::OnBannerLoadedFailedEvent, &Probes::LoadFailed);
    on(C::Banner::OnBannerPaidEvent, &Probes::Paid);
    on(C::OpenAd::OnOpenAdDisplayedEvent, &Probes::Shown);
    on(C::OpenAd::OnOpenAdFailedToDisplayEvent, &Probes::Failed);
    on(C::OpenAd::OnOpenAdLoadedFailedEvent, &Probes::LoadFailed);
    on(C::OpenAd::OnOpenAdPaidEvent, &Probes::Paid);
    on(C::Interstitial::OnInterstitialDisplayedEvent, &Probes::Shown);
    on(C::Interstitial::OnInterstitialFailedToDisplayEvent, &Probes::Failed);
    on(C::Interstitial::OnInterstitialLoadedFailedEvent, &Probes::LoadFailed);
    on(C::Interstitial::OnInterstitialPaidEvent, &Probes::Paid);
    on(C::Rewarded::OnRewardedDisplayedEvent, &Probes::Shown);
    on(C::Rewarded::OnRewardedFailedToDisplayEvent, &Probes::Failed);
    on(C::Rewarded::OnRewardedLoadedFailedEvent, &Probes::LoadFailed);
    on(C::Rewarded::OnRewardedPaidEvent, &Probes::Paid);
    _subs.push_back(engine::Log::AddObserver([this](const engine::LogEntry &e) { OnLog(e); }));
    if (_r.index >= 0 && _r.index < kTimelineSessions)
      _subs.push_back(engine::ScreenManager::onTopChanged().Add([this](const std::string &screen) {
        std::lock_guard lock(_mutex);
        _r.timeline.push_back({engine::Time::realtimeSinceStartupAsDouble(), "screen", screen});
      }));
    ads_facade::SetBannerRequestHook([this](const std::string &placement) {
      std::lock_guard lock(_mutex);
      ++_r.ads["banner " + placement].requested;
    });

    ads_facade::SetContinuationHooks(
        [this](const std::string &placement, std::function<void()> k) {
          return WrapInterstitial(placement, std::move(k));
        },
        [this](const std::string &placement, std::function<void(bool)> k) {
          return WrapReward(placement, std::move(k));
        });
  }

  void Uninstall() {
    ads_facade::SetContinuationHooks(nullptr, nullptr);
    ads_facade::SetBannerRequestHook(nullptr);
    for (auto &s : _subs) s.Remove();
    _subs.clear();
  }

  // Per frame: the loading overlay's time and its longest stretch.
  void OnFrame() {
    TavroAdsManager *m = TavroAdsManager::Existing();
    const bool on = m && m->IsLoadingOn();
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    if (on) {
      _r.overlaySeconds += engine::Time::unscaledDeltaTime();
      if (!_overlayOn) _overlaySince = now;
      if (!_overlayReported && now - _overlaySince > overlayLimit) {
        _overlayReported = true;
        Violation(
            fmt::format("the ad loading overlay stayed up longer than "
                        "{:.1f} s (from t={:.2f})",
                        overlayLimit, _overlaySince));
      }
    }
    _overlayOn = on;
  }

  // Continuations still owed (requests whose continuation has not run).
  [[nodiscard]] int Pending() const {
    int n = 0;
    for (const auto &c : _calls)
      if (c.accepted && *c.count == 0) ++n;
    return n;
  }

  void CheckContinuations() {
    for (const auto &c : _calls) {
      if (*c.count > 1)
        Violation(
            fmt::format("the {} continuation #{} ({}) ran {} times", c.kind, c.id, c.placement, *c.count));
      else if (c.accepted && *c.count == 0)
        Violation(fmt::format("the {} continuation #{} ({}) never ran", c.kind, c.id, c.placement));
    }
  }

  void Violation(std::string what) {
    std::lock_guard lock(_mutex);
    if (_r.violations.size() < 20)
      _r.violations.push_back(fmt::format("t={:.2f} {}", engine::Time::realtimeSinceStartupAsDouble(), what));
  }

  double overlayLimit = 30;

 private:
  struct Call {
    const char *kind;
    int id;
    std::string placement;
    bool accepted;
    std::shared_ptr<int> count;
  };

  std::function<void()> WrapInterstitial(const std::string &placement, std::function<void()> k) {
    auto count = std::make_shared<int>(0);
    const int id = static_cast<int>(_calls.size()) + 1;
    _calls.push_back({"interstitial", id, placement, true, count});
    std::string mode;
    if (!_broken && !_settings.breakContinuation.empty()) {
      _broken = true;
      mode = _settings.breakContinuation;
    }
    return [count, k = std::move(k), mode] {
      if (mode == "never") return;
      ++*count;
      if (k) k();
      if (mode == "twice") {
        ++*count;
        if (k) k();
      }
    };
  }

  std::function<void(bool)> WrapReward(const std::string &placement, std::function<void(bool)> k) {
    // A request that arrives while another is showing is ignored by the
    // manager: its callback never runs.
    TavroAdsManager *m = TavroAdsManager::Existing();
    const bool accepted = !(m && m->IsItitialized() && m->IsShowingRewarded());
    auto count = std::make_shared<int>(0);
    _calls.push_back({"rewarded", static_cast<int>(_calls.size()) + 1, placement, accepted, count});
    return [count, k = std::move(k)](bool earned) {
      ++*count;
      if (k) k(earned);
    };
  }

  AdCounts &Slot(const cb::AdData &d) {
    return _r.ads[std::string(FormatWord(d.AdFormat)) + " " + d.PlacementID];
  }
  void Shown(cb::AdData &d) {
    ++Slot(d).shown;
    if (d.AdFormat == cb::AdFormat::Interstitial || d.AdFormat == cb::AdFormat::InterstitialSplash)
      ++_r.interstitialsShown;
    if (d.AdFormat == cb::AdFormat::Interstitial || d.AdFormat == cb::AdFormat::InterstitialSplash ||
        d.AdFormat == cb::AdFormat::InterstitialReward || d.AdFormat == cb::AdFormat::Rewarded ||
        d.AdFormat == cb::AdFormat::OpenAd) {
      std::lock_guard lock(_mutex);
      ++_r.fullscreenAds;
      _fullscreenAt.push_back(engine::Time::realtimeSinceStartupAsDouble());
      if (_r.index >= 0 && _r.index < kTimelineSessions)
        _r.timeline.push_back({_fullscreenAt.back(), "ad", FormatWord(d.AdFormat)});
    }
  }

 public:
  // When each full-screen ad of the session was displayed (engine real time), oldest first.
  std::vector<double> FullscreenTimes() {
    std::lock_guard lock(_mutex);
    return _fullscreenAt;
  }

 private:
  void Failed(cb::AdData &d) { ++Slot(d).failed; }
  void LoadFailed(cb::AdData &d) { ++Slot(d).loadErrors; }
  void Paid(cb::AdData &d) {
    const double usd = d.RevenueMicros / 1e6;
    Slot(d).revenue += usd;
    _r.revenue += usd;
  }

  // Show requests as the format components log them, and every error line.
  void OnLog(const engine::LogEntry &e) {
    static constexpr std::pair<std::string_view, const char *> kRequests[] = {
        {"Request_Show_Interstitial_", "interstitial"},
        {"Request_Show_Reward_", "rewarded"},
        {"Request Show OpenAd ", "app_open"}};
    const std::string_view m = e.message;
    if (e.level == engine::LogLevel::Error) {
      bool expected = false;
      for (const auto &x : _bot.expectedErrors)
        if (m.find(x) != std::string_view::npos) expected = true;
      if (!expected) Violation("error line: " + e.message);
      return;
    }
    if (m.size() < 15 || (m[0] != 'R')) return;
    for (const auto &[prefix, format] : kRequests)
      if (m.substr(0, prefix.size()) == prefix) {
        std::lock_guard lock(_mutex);
        ++_r.ads[std::string(format) + " " + std::string(m.substr(prefix.size()))].requested;
      }
  }

  SessionResult &_r;
  const Settings &_settings;
  const BotProfile &_bot;
  std::mutex _mutex;
  std::vector<engine::Subscription> _subs;
  std::vector<Call> _calls;
  std::vector<double> _fullscreenAt;
  bool _broken = false;
  bool _overlayOn = false;
  bool _overlayReported = false;
  double _overlaySince = 0;
};

// Discards the script player's narration but keeps the last failure.
class Bot {
 public:
  Bot(engine::Runtime &runtime, const Settings &s, const BotProfile &profile, Probes &probes,
      SessionResult &r, uint64_t seed)
      : _settings(s),
        _profile(profile),
        _probes(probes),
        _r(r),
        _rng(seed, engine::Rng::StreamOf("sim.bot")),
        _player(runtime, _device, _out),
        _patience(seed, engine::Rng::StreamOf("sim.patience")) {}

  void Play() {
    const auto &med = sandbox::Sandbox::profile()->mediation;
    const double maxView =
        std::max({med.interstitial.viewSeconds, med.appOpen.viewSeconds, med.rewarded.viewSeconds});
    TavroAdsManager *ads = TavroAdsManager::Existing();
    const float adTimeout =
        static_cast<float>(TavroGames::TavroAdsManager::AdsRemoteConfigManager::AD_LOAD_TIME_OUT);
    // A move through the ads manager: the load time-out, the longest view, the
    // reward wait and the screen's own entrance; an app-open ad after a return
    // from the background may come first.
    _moveLimit = adTimeout + maxView + 0.5 + 5 + med.appOpen.viewSeconds;
    _probes.overlayLimit = adTimeout + maxView + 0.5 + 1;
    // Start-up: analytics readiness (3.1 s), remote configuration and SDK
    // start, the splash ad, the bar.
    double startup = 3.1 + 5 + 7 + 7 + maxView + 5;
    if (ads)
      startup = 3.1 + ads->generalSetting.FirebaseTimeout + ads->generalSetting.AdInitializeTimeout +
                ads->splashOpenSetting.SplashOpenTimeout + maxView + 5;
    if (!Expect(fmt::format("wait-screen SelectFace {:.1f}", startup), "start-up")) return;

    // A decision plays at least one stage unless it fails, so the cap grows with the session asked for;
    // it only stops a bot that keeps choosing without playing.
    const long cap =
        200 + 2L * (_settings.minutes ? static_cast<long>(*_settings.minutes * 12) : _settings.stages);
    long decisions = 0;
    while (!Done() && decisions++ < cap) {
      if (engine::ScreenManager::TopName() != "SelectFace" &&
          !Expect(Wait("SelectFace"), "back to the face list"))
        return;
      MaybeLeave();
      if (Quits(false)) break;
      if (!PickAndOpen()) {
        if (_failed) return;
        continue;
      }
      if (!PlayStages()) return;
    }
    if (!Done())
      _probes.Violation(fmt::format("the bot made no progress on the face list ({} choices)", cap));
  }

  // After the last stage: back on the face list with nothing owed by the ads
  // manager.
  void Settle() {
    _player.StepUntil([&] { return _probes.Pending() == 0 && !engine::Application::isPaused(); }, _moveLimit);
    _player.StepUntil([] { return false; }, 0.5);
  }

  [[nodiscard]] bool failed() const { return _failed; }

 private:
  bool Done() const {
    if (_left) return true;
    if (_settings.minutes) return engine::Time::realtimeSinceStartupAsDouble() >= *_settings.minutes * 60;
    return _r.stagesPlayed >= _settings.stages;
  }

  std::string Wait(const char *screen) { return fmt::format("wait-screen {} {:.1f}", screen, _moveLimit); }

  // Runs one script line; on failure records the violation (the screen that
  // stayed) and returns false.
  bool Expect(const std::string &line, const char *what) {
    if (auto why = Try(line)) {
      _probes.Violation(
          fmt::format("{}: {} (screen '{}' stuck)", what, *why, engine::ScreenManager::TopName()));
      _failed = true;
      return false;
    }
    return true;
  }

  // Runs one script line; the failure text, or nullopt when it held. Offline
  // time does not count against the line's time-out: the offline screen holds
  // the game on purpose.
  std::optional<std::string> Try(const std::string &line) {
    for (int attempt = 0;; ++attempt) {
      const double offlineBefore = _offlineSeconds;
      std::string error;
      _out.str("");
      _out.clear();
      if (!_player.Parse(line, &error)) return "malformed: " + error;
      const int status = _player.Run();
      if (_trace) std::cerr << _out.str();
      if (status == 0) return std::nullopt;
      if (_offlineSeconds > offlineBefore && attempt < 3) continue;
      std::string text = _out.str();
      const size_t at = text.rfind("FAIL ");
      text = at == std::string::npos ? line + " failed" : text.substr(at);
      while (!text.empty() && text.back() == '\n') text.pop_back();
      return text;
    }
  }

  bool Chance(double p) { return _rng.Value() < p; }

  // The player's patience, asked between moves: each full-screen ad since the last time, a lost stage and
  // the minutes played may end the session. Its own random stream, so the bot's other choices stay the
  // same up to the moment it leaves.
  bool Quits(bool lost) {
    if (_left) return true;
    const Patience &p = _settings.patience;
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    const std::vector<double> ads = _probes.FullscreenTimes();
    for (; _adsJudged < ads.size(); ++_adsJudged) {
      const double at = ads[_adsJudged];
      int recent = 0;
      for (size_t k = 0; k < _adsJudged; ++k) recent += ads[k] > at - p.adWindowMinutes * 60;
      if (_patience.Value() < p.AfterAd(recent)) return Leave("after an ad");
    }
    if (lost && _patience.Value() < p.leaveAfterLoss) return Leave("after a loss");
    // Minutes of play count from the first look at the face list, not from the loading screen.
    const double played = _judgedAt < 0 ? 0 : now - _judgedAt;
    _judgedAt = now;
    if (played > 0 && _patience.Value() < p.Over(played)) return Leave("had enough");
    return false;
  }
  bool Leave(const char *why) {
    _left = true;
    _r.ended = why;
    return true;
  }

  // A player's reaction: looks for the control every 12 frames (0.2 s), then
  // taps it with the script's press. Polling the hit test every frame would
  // cost more than the game's own frame.
  bool Reachable(const std::string &name, double seconds) {
    std::string why;
    const double end = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    for (;;) {
      if (_device.PressTarget(name, &why)) return true;
      if (engine::Time::realtimeSinceStartupAsDouble() >= end) {
        _lastWhy = why;
        return false;
      }
      for (int i = 0; i < 12; ++i) _player.StepFrame();
    }
  }
  bool Press(const std::string &name, const char *what) {
    double end = engine::Time::realtimeSinceStartupAsDouble() + _moveLimit;
    std::optional<std::string> why;
    for (int extensions = 0;;) {
      const double offlineBefore = _offlineSeconds;
      const double left = end - engine::Time::realtimeSinceStartupAsDouble();
      if (left > 0 && Reachable(name, left) && !(why = Try("press " + name + " 0.3"))) return true;
      if (_offlineSeconds > offlineBefore && extensions++ < 3) end += _offlineSeconds - offlineBefore;
      if (engine::Time::realtimeSinceStartupAsDouble() >= end) break;
    }
    if (!why) why = Try("press " + name + " 0");
    _probes.Violation(fmt::format("{}: {} (screen '{}' stuck)", what, why ? *why : "timed out",
                                  engine::ScreenManager::TopName()));
    _failed = true;
    return false;
  }

  // Between moves: sometimes to the background and back, sometimes a network
  // drop.
  void MaybeLeave() {
    if (Chance(_profile.backgroundChance)) {
      const double away =
          _profile.backgroundMin + _rng.Value() * (_profile.backgroundMax - _profile.backgroundMin);
      Try("pause");
      Try(fmt::format("wait {:.2f}", away));
      Try("resume");
      // A player looks before tapping: an app-open ad may come up over the game
      // on the way back.
      Try("wait 1");
    }
    if (Chance(_profile.offlineChance)) {
      _offlineUntil = engine::Time::realtimeSinceStartupAsDouble() + _profile.offlineMin +
                      _rng.Value() * (_profile.offlineMax - _profile.offlineMin);
      engine::Application::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
      // The offline screen holds the game: the player waits for the network,
      // then looks again.
      _player.StepUntil([&] { return _offlineUntil == 0; }, _profile.offlineMax + 1);
      Try("wait 1");
    }
  }

 public:
  // Per frame (from the runtime's frame hook): ends a network drop when its
  // time is up.
  void OnFrame() {
    if (_offlineUntil > 0) {
      _offlineSeconds += engine::Time::unscaledDeltaTime();
      if (engine::Time::realtimeSinceStartupAsDouble() >= _offlineUntil) {
        _offlineUntil = 0;
        engine::Application::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
      }
    }
  }

 private:
  bool Visible(const std::string &path) { return !Try("expect-visible " + path); }

  // What a card shows, read as the script's expect-visible reads it (a marker
  // active in the hierarchy), with one search for the card instead of one per
  // marker.
  struct Card {
    bool won = false, locked = false;
  };
  static Card ReadCard(const std::string &name) {
    Card card;
    engine::World *w = engine::World::Current();
    engine::GameObject *go = w ? w->Find(name) : nullptr;
    if (!go) return card;
    auto shown = [go](const char *child) {
      engine::Transform *t = go->transform()->Find(child);
      return t && t->gameObject()->activeInHierarchy();
    };
    card.won = shown("WonEasy") || shown("WonMedium") || shown("WonHard");
    card.locked = shown("AdBadge");
    return card;
  }

  // A point of the card a tap would reach when its centre is hidden (the last
  // row under the banner): a player taps the part they see. Screen pixels, or
  // nullopt.
  static std::optional<engine::Vector2> VisiblePart(const std::string &name) {
    engine::World *w = engine::World::Current();
    engine::GameObject *card = w ? w->Find(name) : nullptr;
    engine::RectTransform *rt = card && card->activeInHierarchy() ? engine::RectTransform::Of(card) : nullptr;
    if (!rt) return std::nullopt;
    const auto c = rt->GetWorldCorners();
    for (float f : {0.8f, 0.65f, 0.35f, 0.2f}) {
      const engine::Vector2 at{(c[0].x + c[2].x) / 2, c[0].y + (c[2].y - c[0].y) * f};
      const auto hit = engine::EventSystem::RaycastTop(at);
      if (!hit) continue;
      for (engine::GameObject *g = hit->gameObject; g; g = g->parent())
        if (g == card) return at;
    }
    return std::nullopt;
  }

  bool TapCard(const std::string &name) {
    if (Reachable(name, 0)) return !Try("press " + name + " 0");
    const auto at = VisiblePart(name);
    if (!at) return false;
    const engine::Vector2 d = GameDevice::ScreenToDesign(*at);
    return !Try(fmt::format("tap {:.1f} {:.1f}", d.x, d.y));
  }

  // Presses a face card, scrolling the list with the mouse wheel until it is
  // reachable.
  bool PressCard(const std::string &name) {
    if (Reachable(name, 0.2)) return !Try("press " + name + " 0");
    // Scroll the way that worked last time first, as a player remembers where
    // the list goes on.
    for (int dir : {_scrollDir, -_scrollDir}) {
      for (int i = 0; i < 30; ++i) {
        engine::InputInjector::MouseMove(GameDevice::DesignToScreen({540, 960}));
        engine::InputInjector::MouseWheel({0, 3.f * static_cast<float>(dir)});  // a flick of the wheel
        Try("frames 3");
        if (Reachable(name, 0.2)) {
          _scrollDir = dir;
          return !Try("press " + name + " 0");
        }
      }
    }
    return TapCard(name);
  }

  // On the face list: chooses a face (or the challenge list) and goes on until
  // the gameplay screen is up.
  bool PickAndOpen() {
    // A full-screen ad (the app-open ad after a return) covers the list: the
    // player waits for it to go.
    Reachable("Challenge", _moveLimit);
    const double r = _rng.Value();
    if (r < 0.1) return OpenChallenge();
    std::vector<int> won, unwon;
    std::map<int, Card> cards;
    for (int i = 1; i <= 20; ++i) {
      cards[i] = ReadCard(fmt::format("s_{}", i));
      (cards[i].won ? won : unwon).push_back(i);
    }
    int face = 0;
    if (!won.empty() && (unwon.empty() || r < 0.25))
      face = won[static_cast<size_t>(_rng.Range(0, int(won.size())))];
    for (size_t k = 0; face == 0 && k < unwon.size(); ++k) {
      const int i = unwon[k];
      const bool locked = cards[i].locked;
      if (!locked || (!_refused.count(i) && Chance(0.6)))
        face = i;
      else
        _refused.insert(i);  // not wanted (or no ad came): skip it from now on
    }
    if (face == 0) face = 1;
    const bool locked = ReadCard(fmt::format("s_{}", face)).locked;
    const std::string name = fmt::format("s_{}", face);
    if (!PressCard(name)) {
      _probes.Violation("cannot reach the face card " + name + ": " + _lastWhy);
      _failed = true;
      return false;
    }
    if (locked && !AfterReward(face, "SelectDifficulty")) return false;
    if (!Expect(Wait("SelectDifficulty"), "face chosen")) return false;
    const double d = _rng.Value();
    const char *level = d < _settings.skill * _settings.skill ? "Hard"
                        : d < _settings.skill                 ? "Medium"
                                                              : "Easy";
    if (!Press(level, "difficulty")) return false;
    return Expect(Wait("Gameplay"), "difficulty chosen");
  }

  // After pressing a reward-locked card: the rewarded ad unlocks it, or the "no
  // ad" popup comes.
  bool AfterReward(int face, const char *next) {
    _player.StepUntil(
        [&] {
          using engine::ScreenManager;
          return ScreenManager::TopIs(next) || ScreenManager::TopIs("Popup") ||
                 ScreenManager::TopIs("Gameplay");
        },
        _moveLimit);
    if (engine::ScreenManager::TopName() == "Popup") {
      _refused.insert(face);
      Press("OK", "no-ad popup");
      return false;
    }
    return true;
  }

  bool OpenChallenge() {
    if (!Press("Challenge", "challenge button")) return false;
    if (!Expect(Wait("Challenge"), "challenge list")) return false;
    Try("wait 0.5");
    const int c = _rng.Range(1, 11);
    const std::string name = fmt::format("c_{}", c);
    const bool locked = ReadCard(name).locked;
    if (locked && (_refusedChallenge || !Chance(0.5))) {
      Press("Back", "challenge back");
      return false;
    }
    if (!PressCard(name)) {
      Press("Back", "challenge back");
      return false;
    }
    if (locked) {
      _player.StepUntil(
          [] { return engine::ScreenManager::TopIs("Gameplay") || engine::ScreenManager::TopIs("Popup"); },
          _moveLimit);
      if (engine::ScreenManager::TopName() == "Popup") {
        _refusedChallenge = true;
        Press("OK", "no-ad popup");
        Press("Back", "challenge back");
        return false;
      }
    }
    return Expect(Wait("Gameplay"), "challenge face chosen");
  }

  // Plays on the gameplay screen until the bot goes home (or the session is
  // over).
  bool PlayStages() {
    for (;;) {
      if (!Press("TapToPlay", "start overlay")) return false;
      const double sigma = 100.0 * (1.0 - _settings.skill);  // frames of timing error (0.5 s at 0.7)
      const double lapse = 0.25 * (1.0 - _settings.skill);   // share of parts not tapped at all
      auto aim = [this, sigma, lapse](int) -> std::optional<float> {
        if (Chance(lapse)) return std::nullopt;
        if (sigma <= 0) return 0.f;
        // Box-Muller: a normal timing error; an exact zero would mean the
        // scripted perfect aim.
        const double u1 = std::max(1e-7, double(_rng.Value())), u2 = _rng.Value();
        const float e = static_cast<float>(sigma * std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307 * u2));
        return e == 0 ? 1e-3f : e;
      };
      if (auto why = PlayStage(_player, aim, "bot")) {
        _probes.Violation(
            fmt::format("play: {} (screen '{}' stuck)", *why, engine::ScreenManager::TopName()));
        _failed = true;
        return false;
      }
      ++_r.stagesPlayed;
      GameplayController *c = engine::World::Current()->FindObjectOfType<GameplayController>();
      const bool won = c && c->won().value_or(false);
      if (won) ++_r.stagesWon;
      MaybeLeave();
      // A player who has had enough closes the game on the result panel.
      if (Quits(!won)) return true;
      const bool more = !Done();
      const char *button = !more ? "Home"
                           : won ? (Chance(0.65) ? "Next" : "Home")
                                 : (Chance(0.5) ? "Replay" : "Home");
      if (std::string(button) == "Next" && !Visible("Next")) button = "Home";
      if (!Press(button, "result panel")) return false;
      if (std::string(button) == "Home") return Expect(Wait("SelectFace"), "home");
      if (!Expect(fmt::format("wait-load Gameplay {:.1f}", _moveLimit), "next stage")) return false;
    }
  }

  const Settings &_settings;
  const BotProfile &_profile;
  Probes &_probes;
  SessionResult &_r;
  engine::Rng _rng;
  GameDevice _device;
  std::ostringstream _out;
  ScriptPlayer _player;
  double _moveLimit = 40;
  int _scrollDir = 1;
  std::string _lastWhy;
  bool _failed = false;
  std::set<int> _refused;
  bool _refusedChallenge = false;
  engine::Rng _patience;
  size_t _adsJudged = 0;
  double _judgedAt = -1;
  bool _left = false;
  double _offlineUntil = 0;
  double _offlineSeconds = 0;
  const bool _trace = std::getenv("FACEDROP_SIM_TRACE") != nullptr;  // the bot's steps on stderr
};

int CountRecordedEvents(const std::filesystem::path &file) {
  sqlite3 *db = nullptr;
  int n = 0;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sandbox::Record::LATEST_SESSION_EVENTS_SQL, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

}  // namespace

SessionResult RunSession(const Settings &settings, int index, uint64_t seed, const std::string &dataDir) {
  SessionResult r;
  r.index = index;
  r.seed = seed;
  engine::Statics::ResetAll();
  engine::Log::SetConsoleEnabled(std::getenv("FACEDROP_SIM_TRACE") != nullptr);
  engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  SetSandboxCommandLine(settings.sandbox, settings.remoteConfig, settings.args);
  // The record is read only after the session closes it.
  sandbox::Record::SetDeferredWrites(true);
  {
    engine::Runtime::Options o;
    o.virtualClock = true;
    o.fixedDt = 1.0 / 60.0;  // the game's step, never a larger one
    o.dataDir = dataDir;
    o.seed = seed;
    engine::Runtime runtime(o);
    auto render = engine::RenderSystem::CreateNull();
    render->Attach(runtime.world());
    BotProfile profile;
    Probes probes(r, settings, profile);
    probes.Install();
    // Starts the sandbox: its profile is known from here on. Without the developer overlays: display only,
    // they redrew and laid out two canvases a frame that no simulated player looks at.
    BuildStartupScene(/*devOverlays=*/false);
    profile = ReadBotProfile();
    // The frame waits for the worker's batch either way, so the answers and their order are the same;
    // delivering on the main thread only saves the two thread wake-ups a batch costs.
    if (profile.callbacksOnWorker) sandbox::Dispatcher::SetCallbacksOnWorker(*profile.callbacksOnWorker);
    sandbox::mediation::Mediation::SetReportsOnCallingThread(profile.callbacksOnWorker &&
                                                             !*profile.callbacksOnWorker);
    Bot bot(runtime, settings, profile, probes, r, seed);
    engine::Subscription frameHook = runtime.world().onEndFrame.Add([&] {
      probes.OnFrame();
      bot.OnFrame();
    });
    bot.Play();
    if (!bot.failed()) bot.Settle();
    probes.CheckContinuations();
    r.sessionSeconds = engine::Time::realtimeSinceStartupAsDouble();
    r.frames = engine::Time::frameCount();
    r.launchCount = engine::Prefs::GetInt("SESSION_COUNT");
    for (auto &[experiment, arm] : sandbox::RemoteConfig::Arms()) r.arms[experiment] = arm;
    frameHook.Remove();
    engine::Application::NotifyQuit();
    runtime.Step();  // the quit notification's frame: stores and the record flush
    probes.Uninstall();
  }
  const std::filesystem::path recordFile = std::filesystem::path(dataDir) / sandbox::Record::FILE_NAME;
  const std::optional<int> counted = sandbox::Record::CloseCountingEvents(recordFile);
  r.analyticsEvents = counted ? *counted : CountRecordedEvents(recordFile);
  engine::Statics::ResetAll();
  return r;
}

}  // namespace facedrop_app::sim
