// The animator: plays the states of an AnimatorController on its object and the object's children,
// driven by game time (a time scale of 0 freezes it) times `speed`. Assigning a controller enters its
// default state; Play(name) restarts a state from its beginning. A looping state wraps; a state that
// does not loop holds its last pose. An unknown state name logs a warning once and changes nothing.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"

namespace engine {

class Animator : public Component {
 public:
  std::shared_ptr<const AnimatorController> runtimeAnimatorController;  // none: the animator does nothing
  float speed = 1;                                                      // multiplies the time step
  bool unscaledTime = false;  // run on unscaled time (ignores timeScale)

  // Restarts the named state at time 0 and applies its first pose at once.
  void Play(std::string_view stateName);
  // The state playing ("" without a controller).
  [[nodiscard]] const std::string& currentStateName() const;
  // Seconds into the current state (keeps growing while a state loops or holds).
  [[nodiscard]] float stateTime() const;
  // stateTime / length: 0.5 halfway through the first pass, 1.5 halfway through the second.
  [[nodiscard]] float normalizedTime() const;

 protected:
  void Update() override;

 private:
  struct Target {
    Ref<GameObject> object;
    bool resolved = false;
  };
  void Sync() const;
  void Enter(const AnimState* state) const;
  void Apply() const;

  // Mutable: reading the state binds a controller that was assigned since the last frame.
  mutable std::shared_ptr<const AnimatorController> _bound;
  mutable const AnimState* _state = nullptr;
  mutable float _time = 0;
  mutable std::vector<Target> _targets;
  mutable std::set<std::string> _warned;
};

}  // namespace engine
