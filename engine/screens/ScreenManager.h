// The screen-stack scene manager. Screens are registered by scene name with a builder that creates
// their objects and controller. Load replaces every screen (objects that survive scene loads stay),
// showing the named loading screen while the new one is built; Add stacks a screen on top; Close
// starts the top screen's hide transition and its hidden notification comes on a later frame.
// Screen changes happen at one point of the frame (after LateUpdate, before drawing), never in the
// middle of an update.
#pragma once
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {

class Controller : public Component {
 public:
  [[nodiscard]] virtual std::string SceneName() const = 0;
  // Called when the screen has been built, before its first Start, with the data of the load or add.
  virtual void OnActive(std::any /*data*/) {}
  // After the show transition.
  virtual void OnShown() {}
  // After the hide transition that Close started (a later frame than the Close call).
  virtual void OnHidden() {}
  // The back key (Escape / Android back), delivered to the top screen only.
  virtual void OnKeyBack() {}
  // Transition lengths in real seconds (0: the next frame).
  [[nodiscard]] virtual float ShowDuration() const { return 0.f; }
  [[nodiscard]] virtual float HideDuration() const { return 0.f; }
  // Starts the screen's own hide animation (called by Close); the manager waits HideDuration().
  virtual void PlayHide() {}
  [[nodiscard]] bool isShown() const { return _shown; }

 private:
  friend struct ScreenAccess;
  bool _shown = false;
};

class ScreenManager {
 public:
  // Builds the screen's objects in a fresh scene (already active) and returns its controller.
  using Builder = std::function<Controller*()>;
  using Callback = std::function<void(Controller*)>;

  static void Register(const std::string& sceneName, Builder builder);
  [[nodiscard]] static bool IsRegistered(const std::string& sceneName);

  // The screen shown while another loads (e.g. "Loading"); empty = none.
  static void SetLoadingSceneName(const std::string& sceneName);
  [[nodiscard]] static const std::string& loadingSceneName();

  // Replaces every screen by sceneName, opened with data.
  static void Load(const std::string& sceneName, std::any data = {});
  // Opens sceneName on top of the current screens.
  static void Add(const std::string& sceneName, std::any data = {}, Callback onShown = {},
                  Callback onHidden = {});
  // Starts closing the top screen.
  static void Close();
  // Starts closing that screen wherever it stands in the stack (the screens above it stay); nothing when it
  // is not open. For a screen that belongs to a service rather than to the screen under it.
  static void Close(const Controller* screen);

  // The loading indicator (a spinner over everything while a full-screen request is under way).
  static void ShowLoading(bool show = true);
  static void HideLoading() { ShowLoading(false); }
  [[nodiscard]] static bool isLoadingShown();

  // The top screen (not the loading screen of a load in progress), or nullptr.
  [[nodiscard]] static Controller* Top();
  [[nodiscard]] static std::string TopName();
  // TopName() == name, without the copy (callers that watch the top every frame).
  [[nodiscard]] static bool TopIs(std::string_view name);
  [[nodiscard]] static std::vector<std::string> StackNames();
  // Whether a load, add or close is still pending or in transition.
  [[nodiscard]] static bool Busy();
  // How many times sceneName has been loaded or added since start.
  [[nodiscard]] static int OpenCount(const std::string& sceneName);

  // Delivers the back key to the top screen.
  static void OnKeyBack();

  // Raised with the new top screen's name whenever the top screen changes.
  static Event<const std::string&>& onTopChanged();
  // Raised with the loading indicator's new state.
  static Event<bool>& onLoadingChanged();

  // Hooks the manager into the current world's frame; the world's owner calls it once.
  static void Install();
  // The per-frame step (the world's screen-change phase).
  static void Process();
};

}  // namespace engine
