// Twindle: a component that plays a small pre-configured animation on scene objects: an ordered list of
// steps (TwindleSteps.h), turned into one tween of the engine's tween engine (the step's own tween when
// there is exactly one, else a sequence), kept paused and reusable, played by hand, on every activation
// of its object, or once when its object starts; found by id from code (FindTweenById).
//
// Life: on creation (Awake) the tween is built — every step applies its start value at once —, paused,
// the component is registered under its id, and its object is hidden when asked. Play() shows the object,
// raises onBegin, rewinds a completed tween and plays it forwards; PlayBackwards() completes it first
// when it is not complete, then plays it back. onComplete is raised each time it completes. The tween is
// never disposed on completion; it dies with Release() or with the component.
//
// Components are configured at construction (AddComponent<Twindle>(settings)), because the engine wakes a
// component on an active object inside AddComponent. ParseTwindleSettings reads the same settings from a
// layout's JSON (TwindleJson.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/tween/TwindleStep.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace Zeltor::Twindle {

class Twindle : public engine::Component {
 public:
  enum class PlayAtTime {
    Manual = 0,      // played only by a call
    OnActivate = 1,  // played every time its object becomes active
    AtStart = 2,     // played once when its object starts
  };

  struct Settings {
    std::string id;  // empty: a new random GUID
    PlayAtTime playAtTime = PlayAtTime::Manual;
    bool hideOnCreate = false;                        // deactivate the object once built
    std::vector<std::shared_ptr<TwindleStep>> steps;  // in order; null entries are skipped
  };

  Twindle();
  explicit Twindle(Settings settings);

  // The live component registered under id, or nullptr (with the info line "Can't find tween id <id>").
  static Twindle* FindTweenById(std::string_view id);
  // Registers under the component's id, replacing an existing entry; unregisters that id.
  static void Add(Twindle* component);
  static void Remove(Twindle* component);

  // The built tween, building it first when there is none (inactive when the steps build nothing).
  engine::Tween Tween();
  // Total seconds of the built tween including its loops and its steps' delays (0 when there is none).
  float Duration();
  [[nodiscard]] const std::string& Id() const { return _id; }
  [[nodiscard]] PlayAtTime playAtTime() const { return _playAtTime; }
  [[nodiscard]] bool hideOnCreate() const { return _hideOnCreate; }
  [[nodiscard]] const std::vector<std::shared_ptr<TwindleStep>>& steps() const { return _twindleSteps; }

  // Shows the object, raises onBegin, and plays the tween forwards (from its start when it was complete).
  void Play();
  // Jumps to the end when not complete, then plays backwards to the start.
  void PlayBackwards();
  // With a built tween: unregisters, kills the tween without completing it, and destroys the object
  // (destroyGo) or this component alone. Does nothing when no tween was built.
  void Release(bool destroyGo);

  engine::Event<> onBegin;
  engine::Event<> onComplete;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  void CreateTween();

  std::string _id;
  PlayAtTime _playAtTime = PlayAtTime::Manual;
  bool _hideOnCreate = false;
  std::vector<std::shared_ptr<TwindleStep>> _twindleSteps;
  engine::Tween _tween;
  bool _built = false;  // a tween was built (it may have been killed since)
};

// A new random GUID in its hyphenated text form ("1b4e28ba-2fa1-11d2-883f-0016d3cca427").
std::string NewGuid();

}  // namespace Zeltor::Twindle
