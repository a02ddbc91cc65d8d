// The start overlay of the gameplay screen: "tap to play", then a 3-2-1 count-down of one second of game
// time per number, then exitHome (which the layout wires to the screen's StartGame), the gameplay music,
// and the overlay hides itself.
#pragma once
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace game {

class HomeControl : public engine::Component {
 public:
  static constexpr float COUNT_STEP_SECONDS = 1.f;

  // ---- set by the layout
  engine::Ref<engine::GameObject> _tap2Play;  // the tap-to-play element
  engine::Ref<engine::Text> _countDown;       // the count-down label

  // Raised when the count-down has finished, before the overlay hides.
  engine::Event<> exitHome;

  // Bound to the tap-to-play control: starts the count-down (once).
  void CountDown();
  // Whether the count-down has been started.
  [[nodiscard]] bool counting() const { return _counting; }
  // Holds the count-down where it is (while the settings screen is open over it) or lets it go on.
  void Hold(bool held) { _held = held; }
  [[nodiscard]] bool held() const { return _held; }

 protected:
  [[nodiscard]] bool WantsUpdate() const override { return false; }

 private:
  engine::Routine Co_CountDown();
  void ShowNumber(int n);
  void ExitHome();
  bool _counting = false;
  bool _held = false;
};

}  // namespace game
