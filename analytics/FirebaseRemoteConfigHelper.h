// Remote configuration for the whole game: once the analytics services are ready (FirebaseManager) it
// fetches and activates the remote values (cache expiration 0 in a development build, 12 hours otherwise),
// tells interested parties when that has finished (onFetchComplete, CheckAndHandleFetchConfig), and offers
// the typed getters with a caller's default. Until a fetch has succeeded, and when fetches fail, the getters
// answer from the local cache (CacheRemoteConfig) when the helper's _cacheConfig is Yes, else with the
// caller's default; a value that does not convert gives the error line
// "Cant Get Remote Config Value For Key: <key> Return Default Value" and the default.
//
//   FirebaseRemoteConfigHelper::CheckAndHandleFetchConfig([](const void*, bool ok) { ... });
//   bool requireInternet = FirebaseRemoteConfigHelper::GetBool("require_internet", true);
//
// Main thread: the start-up and the fetch are a routine of the helper; the services' answers (worker
// thread) reach it through the engine's main-thread queue, and the fetch-complete handler runs there.
// Depends on: analytics/FirebaseManager, analytics/CacheRemoteConfig, sandbox/remoteconfig, engine.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "analytics/ListenerEvent.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "sandbox/remoteconfig/RemoteConfig.h"

namespace Brevant::FirebaseManagerNS {

enum class CacheSetting { No = 0, Yes = 1 };

class FirebaseRemoteConfigHelper : public engine::Component {
 public:
  // (Re)registers the template TEMPLATE_NAME (done at start-up; tests restore it with this).
  static void RegisterTemplate();
  static constexpr const char* TEMPLATE_NAME = "FirebaseRemoteConfigHelper";
  static constexpr const char* TEMP_OBJECT_NAME = "FirebaseRemoteConfigHelper Temp";
  static constexpr double RELEASE_CACHE_EXPIRATION_SECONDS = 12 * 3600.0;

  using FetchHandler = std::function<void(const void* sender, bool success)>;

  std::string firebaseInstanceId;  // the installations token obtained at start-up ("" until then)
  CacheSetting _cacheConfig =
      CacheSetting::No;                 // Yes: getters fall back on the cache, which is kept up to date
  bool showFirebaseInstanceId = false;  // development builds: copy the token to the clipboard

  // Notified at the end of each fetch, on the main thread (sender: none); with false, once, when the
  // analytics services turn out unusable and no fetch will happen. A listener that throws is reported
  // like a failed fetch (warning, non-fatal) without failing the fetch for the others.
  static ListenerEvent<const void*, bool> onFetchComplete;

  // The registered helper; when none exists, a warning and a new persistent "FirebaseRemoteConfigHelper
  // Temp" object with default settings (_cacheConfig No).
  static FirebaseRemoteConfigHelper* instance();
  // The result of the start-up: nullopt until known.
  static std::optional<bool> initSuccess();
  // True only when initSuccess is known and true; otherwise, with logError, prints
  // "Firebase Remote has not initialized successfully.".
  static bool HasInitialized(bool logError);
  // Calls back at once (with HasInitialized(true)) when initSuccess is known; otherwise when the fetch ends.
  static void CheckAndHandleFetchConfig(FetchHandler callback);
  // The service's remote-configuration object.
  static sandbox::RemoteConfig& GetFirebaseInstance();
  // HasInitialized(true), then the installations token.
  std::string GetFirebaseInstallationId();

  // ---- getters (each first calls HasInitialized(true))
  static int GetInt(const std::string& key, int defaultValue);
  static float GetFloat(const std::string& key, float defaultValue);
  static bool GetBool(const std::string& key, bool defaultValue);
  static std::string GetString(const std::string& key, const std::string& defaultValue);

  // Where the development build's copy of the installations token goes (the platform's clipboard when
  // the app installs one; nullptr: a log line says it could not be copied).
  static void SetClipboardWriter(std::function<void(const std::string&)> writer);

 protected:
  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  void OnFirebaseReady(bool isReady);
  engine::Routine Co_StartUp();
  engine::Routine Co_Fetch();
  static void OnFetchCompleteHandler(bool taskCompleted);
  static void HandleFetchException(std::exception_ptr error);
  static void ReportFetchException(std::exception_ptr error);
  engine::Subscription _readySubscription;
};

}  // namespace Brevant::FirebaseManagerNS
