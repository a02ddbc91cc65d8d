// The start-up controller of the first scene ("Main"): shows the loading bar, waits for the analytics
// services (at most about 3.1 s), starts the ads manager and waits for it, preloads the medium rectangle,
// keeps the loading screen up for a minimum time and opens the face list. Whenever the remote
// configuration arrives it applies the internet requirement (and starts the watchdog), the level order,
// and starts filling the element pool in the background (cancelled when this controller goes).
//
// The policy gate: when the remote flag "show_policy_on_start" is true and the player has not accepted
// ("ACCEPT_POLICY" in the settings store is not 1), the bar fills to 0.6, the "Policy" screen is added
// on top, and start-up waits for its "AcceptPolicy" event before filling the bar to 0.9. The gate is
// decided once the ads manager has started (by then the remote configuration has been fetched, or has
// failed and answers from its cache and defaults).
// Depends on: analytics (readiness, remote configuration), the ads manager, the game's pool and level
// order, the progress store, the internet watchdog, the screen manager.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "shell/GameEvent.h"

namespace shell {

class MainController : public engine::Component {
 public:
  static constexpr const char* LOADING_SCENE_NAME = "Loading";
  static constexpr const char* FIRST_SCREEN = "SelectFace";
  static constexpr const char* POLICY_SCENE_NAME = "Policy";
  static constexpr float READY_TIMEOUT_START = 3.0f;  // counted down by 0.1 per 0.1 s of real time
  static constexpr float POLL_SECONDS = 0.1f;         // real time between two tests of a wait
  static constexpr float FINAL_FILL_SECONDS = 0.5f;

  // ---- set by the layout
  engine::Ref<engine::Image> _sliderImg;  // the loading bar (a filled image)
  float _minLoadingTime = 1.2f;           // seconds since the scene was loaded before the bar may complete

  // Empty until the analytics readiness callback has arrived, then its result.
  std::optional<bool> firebaseCallbackSuccess;

  // Builds the start-up scene's loading look with this controller in the active scene (the first scene).
  static MainController* Create(float minLoadingTime = 1.2f);

  // What the last step opens instead of the face list (--start); empty: the face list. Reset with the
  // engine's statics.
  static void SetFirstScreen(std::function<void()> open);

  // Listener of GameEvent: "AcceptPolicy" sets the accept flag.
  void OnGameEvent(const GameEvent& event);

  // The level order from the remote text, else from the built-in "DefaultConfig": a JSON object whose
  // members are in-game face ids with asset face ids as string values. A text that is not such an
  // object gives an error line and the next source; nothing usable gives an empty map.
  static std::unordered_map<std::string, std::string> ReadLevelOrder(const std::string& remoteText);

  // Where the start-up routine is (for diagnostics and tests).
  enum class Stage { Readiness, AdsManager, Policy, MinimumTime, FinalFill, Done };
  [[nodiscard]] Stage stage() const { return _stage; }
  [[nodiscard]] std::optional<bool> firebaseRemoteConfigFetched() const {
    return _firebaseRemoteConfigFetched;
  }
  [[nodiscard]] bool acceptPolicy() const { return _acceptPolicy; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_Start();
  engine::Routine Co_PolicyGate();
  // Tweens the bar's fill (from its current value unless `from` is given), on game time.
  engine::Tween FillBar(float to, float seconds, std::optional<float> from = std::nullopt);
  static void OnReady(const engine::Ref<MainController>& self, bool isReady);
  static void OnRemoteConfig(const engine::Ref<MainController>& self, engine::CancellationToken token,
                             bool success);

  std::optional<bool> _firebaseRemoteConfigFetched;
  bool _acceptPolicy = false;
  Stage _stage = Stage::Readiness;
  engine::ScopedSubscription _gameEvents;
  engine::CancellationTokenSource _preloads;  // the element preloads end with this controller
  engine::Tween _bar;
};

}  // namespace shell
