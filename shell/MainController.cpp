#include "shell/MainController.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "ads/AdsUtils.h"
#include "ads/MRECAds.h"
#include "ads/TavroAdsManager.h"
#include "analytics/FirebaseManager.h"
#include "analytics/FirebaseRemoteConfigHelper.h"
#include "engine/core/EventBus.h"
#include "engine/core/JsonLimited.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/screens/ScreenManager.h"
#include "engine/time/Time.h"
#include "engine/tween/TweenAwait.h"
#include "game/Const.h"
#include "game/GameDatabase.h"
#include "game/PreloadSelectFaceElement.h"
#include "game/User.h"
#include "shell/CheckNoInternet.h"
#include "shell/PolicyController.h"
#include "shell/ShellScreens.h"
#include "shell/ShellUI.h"

namespace shell {
using Brevant::FirebaseManagerNS::FirebaseManager;
using Brevant::FirebaseManagerNS::FirebaseRemoteConfigHelper;
using game::Const;
using game::GameDatabase;
using game::PreloadSelectFaceElement;
using game::User;
using TavroGames::TavroAdsManager::AdsUtils;
using TavroGames::TavroAdsManager::MRECAds;

namespace {
std::function<void()>& FirstScreen() {
  static std::function<void()> open;
  return open;
}

std::vector<std::string> Ids(std::string_view prefix, int count) {
  std::vector<std::string> ids;
  for (int i = 1; i <= count; ++i)
    ids.push_back(std::string(prefix) + Const::Prefix_SplitStage + std::to_string(i));
  return ids;
}

// The start-up's polls keep one beat of POLL_SECONDS of real time: each wait ends at the first frame at or
// past the next beat. Timing each wait from the frame that ended the last one would add the overshoot of
// every poll (a frame that ends just after 0.1 s makes that poll seven frames long at 60 fps), and the
// ads wait alone holds some twenty polls. A stall longer than a beat starts a fresh beat.
// The beat runs on frame starts, where the services' answers land: read in the middle of a frame, the
// clock would put the beat a little after the frame six frames on, and a paced frame that wakes a
// fraction of a millisecond early would miss it and hold the answer for a whole beat.
class PollBeat {
 public:
  engine::WaitUntil Next() {
    const double now = engine::Time::frameStartRealtime();
    if (_due < 0 || now > _due + MainController::POLL_SECONDS) _due = now;
    _due += MainController::POLL_SECONDS;
    const engine::Clock* clock = engine::Time::clock();
    const double wander = clock && !clock->IsVirtual() ? 0.002 : 1e-6;
    // A wait lasts at least until the next frame, as any timed wait does.
    return engine::WaitUntil([due = _due, wander, frame = engine::Time::frameCount()] {
      return engine::Time::frameCount() > frame && engine::Time::frameStartRealtime() + wander >= due;
    });
  }

 private:
  double _due = -1;
};

// A flat JSON object of string members, or nullopt with the reason.
std::optional<std::unordered_map<std::string, std::string>> ParseLevelOrder(const std::string& text,
                                                                            std::string& why) {
  nlohmann::json json;
  try {
    json = engine::ParseJsonLimited<nlohmann::json>(text);
  } catch (const nlohmann::json::exception& e) {
    why = std::string("it is not JSON: ") + e.what();
    return std::nullopt;
  }
  if (!json.is_object()) {
    why = "it is not a JSON object";
    return std::nullopt;
  }
  std::unordered_map<std::string, std::string> map;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_string()) {
      why = "the member '" + key + "' is not a string";
      return std::nullopt;
    }
    map[key] = value.get<std::string>();
  }
  return map;
}
}  // namespace

FACEDROP_ON_RESET(MainController) { FirstScreen() = nullptr; }

MainController* MainController::Create(float minLoadingTime) {
  engine::Canvas* canvas = shell::ui::ScreenCanvas("MainCanvas", shell::ui::LOADING_ORDER);
  engine::GameObject* root = canvas->gameObject();
  auto* controller = root->AddComponent<MainController>();
  controller->_sliderImg = shell::BuildLoadingLayout(root->transform());
  controller->_minLoadingTime = minLoadingTime;
  root->SetActive(true);
  return controller;
}

void MainController::SetFirstScreen(std::function<void()> open) { FirstScreen() = std::move(open); }

std::unordered_map<std::string, std::string> MainController::ReadLevelOrder(const std::string& remoteText) {
  std::string why;
  if (!remoteText.empty()) {
    if (auto map = ParseLevelOrder(remoteText, why)) return *map;
    engine::Log::Errorf(
        "start-up: the remote \"level_order\" is refused ({}); the built-in DefaultConfig is used",
        engine::Log::Shown(why, 300));
  }
  auto builtin = engine::Resources::Load<engine::TextAsset>("DefaultConfig");
  if (!builtin) {
    engine::Log::Error("start-up: the built-in DefaultConfig is missing; every face slot shows its own face");
    return {};
  }
  if (auto map = ParseLevelOrder(builtin->text, why)) return *map;
  engine::Log::Errorf(
      "start-up: the built-in DefaultConfig is refused ({}); every face slot shows its own face", why);
  return {};
}

void MainController::Awake() {
  engine::Ref<MainController> self(this);
  _gameEvents = engine::EventBus<GameEvent>::Subscribe([self](const GameEvent& e) {
    if (MainController* c = self.get()) c->OnGameEvent(e);
  });
}

void MainController::OnDestroy() {
  _gameEvents.Remove();
  _preloads.Cancel();
}

void MainController::OnGameEvent(const GameEvent& event) {
  if (event.name == GameEvent::AcceptPolicy) _acceptPolicy = true;
}

void MainController::Start() {
  engine::ScreenManager::SetLoadingSceneName(LOADING_SCENE_NAME);
  StartCoroutine(Co_Start());
  AdsUtils::currentLevel = static_cast<int>(User::StageSaveInfo().size()) + 1;
}

engine::Tween MainController::FillBar(float to, float seconds, std::optional<float> from) {
  engine::Image* img = _sliderImg.get();
  if (!img) return {};
  engine::Ref<engine::Image> ref(img);
  auto t = engine::Tweens::To<float>([ref] { return ref ? ref->fillAmount() : 0.f; },
                                     [ref](float v) {
                                       if (engine::Image* i = ref.get()) i->SetFillAmount(v);
                                     },
                                     to, seconds);
  if (from) t.From(*from);
  return t.SetLink(img->gameObject()->weak_from_this());
}

void MainController::OnReady(const engine::Ref<MainController>& self, bool isReady) {
  FirebaseManager::LogEvent("Main_Show");
  FirebaseManager::LogScreenView("Main", "Main");
  if (MainController* c = self.get()) c->firebaseCallbackSuccess = isReady;
}

void MainController::OnRemoteConfig(const engine::Ref<MainController>& self, engine::CancellationToken token,
                                    bool success) {
  if (MainController* c = self.get()) c->_firebaseRemoteConfigFetched = success;
  CheckNoInternet::ApplyRequireInternet(FirebaseRemoteConfigHelper::GetBool("require_internet", true));
  GameDatabase::LevelRMCF = ReadLevelOrder(FirebaseRemoteConfigHelper::GetString("level_order", ""));
  // Both preloads run on the pool, interleaved frame by frame; the token ends them with this controller.
  if (PreloadSelectFaceElement* pool = PreloadSelectFaceElement::Instance()) {
    pool->SpawnAsyn(Ids(Const::Prefix_StandardStage, Const::MaxStandard), token);
    pool->SpawnAsyn(Ids(Const::Prefix_ChallengeStage, Const::MaxChallenge), token);
  }
}

engine::Routine MainController::Co_Start() {
  engine::Ref<MainController> self(this);
  // The services hold on to their subscribers; each answer is taken once.
  auto readyOnce = std::make_shared<bool>(false);
  FirebaseManager::CheckWaitForReady([self, readyOnce](const void*, bool isReady) {
    if (std::exchange(*readyOnce, true)) return;
    OnReady(self, isReady);
  });
  auto fetchedOnce = std::make_shared<bool>(false);
  engine::CancellationToken token = _preloads.Token();
  FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig(
      [self, token, fetchedOnce](const void*, bool success) {
        if (std::exchange(*fetchedOnce, true)) return;
        OnRemoteConfig(self, token, success);
      });

  // The bar runs on its own; nothing waits for it.
  _bar = FillBar(0.9f, 3.f, 0.f).SetDelay(1.8f);

  // Analytics readiness, with a time-out counted down in single precision: it ends after the 31st wait.
  float timeout = READY_TIMEOUT_START;
  PollBeat beat;
  while (!firebaseCallbackSuccess) {
    engine::WaitUntil poll = beat.Next();
    co_await poll;
    timeout -= POLL_SECONDS;
    if (!(timeout > 0)) break;
  }

  // The ads manager, with no time limit.
  _stage = Stage::AdsManager;
  auto initialized = std::make_shared<bool>(false);
  if (auto* ads = TavroGames::TavroAdsManager::TavroAdsManager::Instance()) {
    ads->Initialize([initialized](bool) { *initialized = true; });
  } else {
    // Without the facade nothing would ever answer; the game starts without advertising.
    engine::Log::Error("start-up: the ads manager could not be created; the game starts without ads");
    *initialized = true;
  }
  while (!*initialized) {
    engine::WaitUntil poll = beat.Next();
    co_await poll;
  }

  if (FirebaseRemoteConfigHelper::GetBool("show_policy_on_start", false) &&
      engine::Prefs::GetInt(PolicyController::ACCEPT_POLICY) != 1) {
    _stage = Stage::Policy;
    co_await Co_PolicyGate();
  }

  MRECAds::PreloadMRecAds();

  _stage = Stage::MinimumTime;
  // Awaitables are named locals: GCC 12 may destroy a co_await operand's temporaries twice.
  engine::WaitUntil minimumTime(
      [this] { return engine::Time::timeSinceLevelLoad() > _minLoadingTime - 0.5f; });
  co_await minimumTime;

  _stage = Stage::FinalFill;
  _bar.Kill();  // the free-running fill would fight the final one
  engine::WaitUntil filled = engine::WaitForCompletion(FillBar(1.f, FINAL_FILL_SECONDS));
  co_await filled;
  if (engine::Image* img = _sliderImg.get()) img->SetFillAmount(1.f);
  _stage = Stage::Done;
  if (FirstScreen())
    FirstScreen()();
  else
    engine::ScreenManager::Load(FIRST_SCREEN);
}

engine::Routine MainController::Co_PolicyGate() {
  _bar.Kill();
  engine::WaitUntil toGate = engine::WaitForCompletion(FillBar(0.6f, 3.f));
  co_await toGate;
  engine::ScreenManager::Add(POLICY_SCENE_NAME);
  engine::WaitUntil accepted([this] { return _acceptPolicy; });
  co_await accepted;
  engine::WaitUntil pastGate = engine::WaitForCompletion(FillBar(0.9f, 1.f));
  co_await pastGate;
}

}  // namespace shell
