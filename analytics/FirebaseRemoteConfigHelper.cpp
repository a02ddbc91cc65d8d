#include "analytics/FirebaseRemoteConfigHelper.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "analytics/CacheRemoteConfig.h"
#include "analytics/Configure.h"
#include "analytics/Console.h"
#include "analytics/FirebaseManager.h"
#include "engine/app/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "engine/resources/Templates.h"
#include "sandbox/analytics/Analytics.h"

namespace Brevant::FirebaseManagerNS {
namespace {

std::optional<bool> initState;  // initSuccess
engine::Ref<FirebaseRemoteConfigHelper> registered;
std::function<void(const std::string&)> clipboardWriter;  // survives resets: it is the platform's

// A flag that turns true on the main thread, through the engine's main-thread queue, once `task` has
// ended: the services answer on their worker thread, the routine reads the answer on its own.
template <typename T>
std::shared_ptr<bool> EndedOnMainThread(const sandbox::TaskPtr<T>& task) {
  auto ended = std::make_shared<bool>(false);
  task->ContinueWith(
      [ended](const sandbox::Task<T>&) { engine::MainThread::Post([ended] { *ended = true; }); });
  return ended;
}

// A remote double as a float; one beyond the float range is not a float value (converting it is undefined).
float ToFloat(double v) {
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
    throw std::invalid_argument("beyond the float range");
  return static_cast<float>(v);
}

int32_t LowBits(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The getters' common path: SDK value once initialised, else the cache (when on and holding the key),
// else the caller's default; a failed conversion logs the error line and gives the default.
template <typename T, typename FromSdk, typename FromCache>
T Get(const std::string& key, T defaultValue, FromSdk fromSdk, FromCache fromCache) {
  const bool initialised = FirebaseRemoteConfigHelper::HasInitialized(true);
  try {
    if (initialised) return fromSdk(FirebaseRemoteConfigHelper::GetFirebaseInstance().GetValue(key));
    FirebaseRemoteConfigHelper* helper = FirebaseRemoteConfigHelper::instance();
    if (helper && helper->_cacheConfig == CacheSetting::Yes)
      if (auto cached = CacheRemoteConfig::GetConfig(key)) return fromCache(*cached);
  } catch (const std::exception&) {
    engine::Log::Error("Cant Get Remote Config Value For Key: " + key + " Return Default Value");
  }
  return defaultValue;
}

const bool templateRegistered = [] {
  FirebaseRemoteConfigHelper::RegisterTemplate();
  return true;
}();

}  // namespace

void FirebaseRemoteConfigHelper::RegisterTemplate() {
  engine::Templates::Register(
      FirebaseRemoteConfigHelper::TEMPLATE_NAME, [](const nlohmann::ordered_json* config) {
        auto* go = engine::GameObject::Create(FirebaseRemoteConfigHelper::TEMPLATE_NAME);
        AddConfigured<FirebaseRemoteConfigHelper>(go, [config](FirebaseRemoteConfigHelper& h) {
          // The game's template keeps the cache on unless its asset says otherwise.
          h._cacheConfig = CacheSetting::Yes;
          ConfigReader r(config, FirebaseRemoteConfigHelper::TEMPLATE_NAME);
          int cache = static_cast<int>(h._cacheConfig);
          r.Enum("_cacheConfig", cache, {"No", "Yes"});
          h._cacheConfig = static_cast<CacheSetting>(cache);
          r.Bool("showFirebaseInstanceId", h.showFirebaseInstanceId);
        });
        return go;
      });
}

ListenerEvent<const void*, bool> FirebaseRemoteConfigHelper::onFetchComplete{
    "the remote-configuration fetch", &FirebaseRemoteConfigHelper::ReportFetchException};

FACEDROP_ON_RESET(FirebaseRemoteConfigHelper) {
  initState.reset();
  registered.Reset();
  FirebaseRemoteConfigHelper::onFetchComplete.Clear();
}

// ---- lifecycle and status

FirebaseRemoteConfigHelper* FirebaseRemoteConfigHelper::instance() {
  if (auto* h = registered.get()) return h;
  engine::Log::Warning("No FirebaseRemoteConfigHelper instance found, new instance will be created.");
  auto* go = engine::GameObject::Create(TEMP_OBJECT_NAME);
  engine::GameObject::DontDestroyOnLoad(go);
  go->AddComponent<FirebaseRemoteConfigHelper>();
  return registered.get();
}

std::optional<bool> FirebaseRemoteConfigHelper::initSuccess() { return initState; }

bool FirebaseRemoteConfigHelper::HasInitialized(bool logError) {
  if (initState && *initState) return true;
  if (logError) engine::Log::Info("Firebase Remote has not initialized successfully.");
  return false;
}

void FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig(FetchHandler callback) {
  if (!callback) return;
  if (initState) {
    callback(nullptr, HasInitialized(true));
    return;
  }
  onFetchComplete.Add(std::move(callback));
}

sandbox::RemoteConfig& FirebaseRemoteConfigHelper::GetFirebaseInstance() {
  return sandbox::RemoteConfig::DefaultInstance();
}

std::string FirebaseRemoteConfigHelper::GetFirebaseInstallationId() {
  HasInitialized(true);
  return firebaseInstanceId;
}

void FirebaseRemoteConfigHelper::SetClipboardWriter(std::function<void(const std::string&)> writer) {
  clipboardWriter = std::move(writer);
}

void FirebaseRemoteConfigHelper::Awake() {
  if (auto* other = registered.get(); other && other != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  registered = engine::Ref<FirebaseRemoteConfigHelper>(this);
  engine::GameObject::DontDestroyOnLoad(gameObject());
  if (FirebaseManager::FirebaseReady()) {
    OnFirebaseReady(true);
    return;
  }
  engine::Ref<FirebaseRemoteConfigHelper> self(this);
  _readySubscription = FirebaseManager::handleOnReady.Add([self](const void*, bool isReady) {
    if (auto* h = self.get()) h->OnFirebaseReady(isReady);
  });
}

void FirebaseRemoteConfigHelper::OnDestroy() {
  _readySubscription.Remove();
  if (registered.get() == this) registered.Reset();
}

void FirebaseRemoteConfigHelper::OnFirebaseReady(bool isReady) {
  if (isReady) {
    StartCoroutine(Co_StartUp());
    return;
  }
  // No fetch can happen: those waiting for it are told so, rather than waiting for good.
  initState = false;
  onFetchComplete.Invoke(nullptr, false);
}

// ---- start-up and fetch

engine::Routine FirebaseRemoteConfigHelper::Co_StartUp() {
  // 1. The installations token; its answer may come on the services' worker thread.
  if (FirebaseManager::FirebaseReady()) {
    auto token = sandbox::Installations::GetTokenAsync(false);
    auto answered = EndedOnMainThread(token);
    engine::WaitUntil tokenAnswered([answered] { return *answered; });
    co_await tokenAnswered;
    if (token->IsCompletedSuccessfully()) firebaseInstanceId = token->Result();
  }
  // 2. A developer's copy of the token.
  if (engine::Application::isDebugBuild() && showFirebaseInstanceId) {
    if (clipboardWriter)
      clipboardWriter(firebaseInstanceId);
    else
      engine::Log::Info("FirebaseRemoteConfigHelper: no clipboard to copy the installations id to");
  }
  // 3. No in-app defaults: the getters' callers carry their own.
  const bool ready = FirebaseManager::FirebaseReady();
  if (ready) {
    engine::Log::Info(fmt::format("Firebase ready: {0}", BoolText(ready)));
    GetFirebaseInstance().SetDefaultsAsync({});
  }
  // 4. The cache follows every successful fetch.
  if (_cacheConfig == CacheSetting::Yes) onFetchComplete.Add(&CacheRemoteConfig::OnFetchRemoteConfig);
  // 5.
  if (!ready) co_return;
  co_await Co_Fetch();
}

engine::Routine FirebaseRemoteConfigHelper::Co_Fetch() {
  engine::Log::Info("Fetching data...");
  // Each step's failure goes to one handler below. The waits are named and stay outside the try blocks:
  // GCC 12 destroys a temporary awaitable twice when its lambda owns a shared_ptr.
  // The answers reach this routine through the main-thread queue (EndedOnMainThread).
  std::exception_ptr error;
  sandbox::TaskPtr<sandbox::Unit> fetch;
  sandbox::TaskPtr<bool> activate;
  try {
    const double expiration = engine::Application::isDebugBuild() ? 0.0 : RELEASE_CACHE_EXPIRATION_SECONDS;
    fetch = GetFirebaseInstance().FetchAsync(expiration);
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) {
    auto ended = EndedOnMainThread(fetch);
    engine::WaitUntil fetched([ended] { return *ended; });
    co_await fetched;
    try {
      fetch->ThrowIfFaulted();
      if (fetch->IsCanceled()) throw std::runtime_error("A task was canceled.");
      activate = GetFirebaseInstance().ActivateAsync();
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (!error) {
    auto ended = EndedOnMainThread(activate);
    engine::WaitUntil activated([ended] { return *ended; });
    co_await activated;
    // The activation has ended, in whatever state: the handler runs here, on the main thread. A subscriber
    // that throws is reported by the event itself and does not fail the fetch for the others.
    try {
      OnFetchCompleteHandler(true);
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (error) HandleFetchException(error);
}

void FirebaseRemoteConfigHelper::HandleFetchException(std::exception_ptr error) {
  ReportFetchException(error);
  OnFetchCompleteHandler(false);
}

void FirebaseRemoteConfigHelper::ReportFetchException(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const sandbox::FirebaseException& e) {
    engine::Log::Warning(ExceptionTypeName(e) + ": " + e.what());
    const std::string warning = fmt::format("Firebase Error: code {0}, {1}", e.ErrorCode(), e.what());
    engine::Log::Warning(warning);
    if (e.ErrorCode() == 1) {
      FirebaseManager::LogEvent("FirebaseRCH_Fetch_ErrorCode_1", "message", std::string(e.what()));
    } else {
      FirebaseManager::LogCrashlytics(warning);
      FirebaseManager::LogException(e, true);
    }
  } catch (const std::exception& e) {
    engine::Log::Warning(ExceptionTypeName(e) + ": " + e.what());
    FirebaseManager::LogException(e, true);
  } catch (...) {
    const std::runtime_error unknown("unknown exception");
    engine::Log::Warning(std::string("unknown exception: ") + unknown.what());
    FirebaseManager::LogException(unknown, true);
  }
}

void FirebaseRemoteConfigHelper::OnFetchCompleteHandler(bool taskCompleted) {
  if (taskCompleted) {
    engine::Log::Info("Fetch async done");
    initState = true;
    onFetchComplete.Invoke(nullptr, true);
    return;
  }
  engine::Log::Info(
      "Fetch async failed. Either because Firebase fetch failed or an exception was thrown in callbacks");
  if (!initState) initState = false;
  onFetchComplete.Invoke(nullptr, false);
}

// ---- getters

int FirebaseRemoteConfigHelper::GetInt(const std::string& key, int defaultValue) {
  return Get<int>(
      key, defaultValue, [](const sandbox::ConfigValue& v) { return LowBits(v.LongValue()); },
      [](const CacheConfigValue& c) { return LowBits(c.LongValue()); });
}

float FirebaseRemoteConfigHelper::GetFloat(const std::string& key, float defaultValue) {
  return Get<float>(
      key, defaultValue, [](const sandbox::ConfigValue& v) { return ToFloat(v.DoubleValue()); },
      [](const CacheConfigValue& c) { return ToFloat(c.DoubleValue()); });
}

bool FirebaseRemoteConfigHelper::GetBool(const std::string& key, bool defaultValue) {
  return Get<bool>(
      key, defaultValue, [](const sandbox::ConfigValue& v) { return v.BooleanValue(); },
      [](const CacheConfigValue& c) { return c.BooleanValue(); });
}

std::string FirebaseRemoteConfigHelper::GetString(const std::string& key, const std::string& defaultValue) {
  return Get<std::string>(
      key, defaultValue, [](const sandbox::ConfigValue& v) { return v.StringValue(); },
      [](const CacheConfigValue& c) { return c.StringValue(); });
}

}  // namespace Brevant::FirebaseManagerNS
